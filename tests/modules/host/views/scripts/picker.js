// Asks for folders as soon as the window is up and prints the answer.
host.modules.DocumentPicker.pickFolders().then(
  (paths) => console.log(JSON.stringify(['picked', paths])),
  (error) => console.log(JSON.stringify(['refused', error.code, error.message])));
