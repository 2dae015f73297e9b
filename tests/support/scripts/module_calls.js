// Calls the methods of the module host.argv[0] names as host.argv[1] lists them, a JSON array of
// [method, argument], and prints one JSON line per call: ["resolved", value] or ["rejected",
// code, message, domain, errorCode]. ["waitForFile", path] pauses until the path exists, so a
// test decides when the next call runs. Exits once every call is done.
const module = host.modules[host.argv[0]];
const existFile = (path) => host.modules.KestiApplicationService.existFile(path);
const pause = (ms) => new Promise((resume) => setTimeout(resume, ms));
(async () => {
  for (const [method, ...argumentList] of JSON.parse(host.argv[1])) {
    if (method === 'waitForFile') {
      while (!existFile(argumentList[0])) await pause(50);
      continue;
    }
    let line;
    try {
      line = ['resolved', await module[method](...argumentList)];
    } catch (error) {
      line = ['rejected', error.code, error.message, error.domain, error.errorCode];
    }
    console.log(JSON.stringify(line));
  }
  host.exit(0);
})();
