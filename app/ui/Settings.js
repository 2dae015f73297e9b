// The settings: what Storage keeps under "settings", with the command line (host.argv) over it
// for this run. Every change is written at once.
const SETTINGS_KEY = 'settings';
const SORT_ORDERS = ['name', 'added', 'duration', 'size'];

// The JSON object kept under the key; {} when there is none or it is not one.
async function readStoredObject(key) {
  const text = await host.modules.Storage.getItem(key);
  if (text === null) return {};
  try {
    const value = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch (_) {
    Log.error('the stored ' + key + ' are not JSON; starting them afresh');
    return {};
  }
}

function parseArguments(argv) {
  const parsed = { folders: [] };
  for (let i = 0; i < argv.length; i += 1) {
    const argument = argv[i];
    if (argument === '--no-announce') {
      parsed.announce = false;
    } else if (argument === '--no-upnp') {
      parsed.tvSharing = false;
    } else if (argument === '--rescan') {
      const seconds = Number(argv[i + 1]);
      if (!(seconds > 0)) throw new Error('--rescan needs a number of seconds');
      parsed.rescanSeconds = seconds;
      i += 1;
    } else if (argument.startsWith('--')) {
      throw new Error('unknown argument ' + argument);
    } else {
      parsed.folders.push(argument);
    }
  }
  return parsed;
}

function isPort(value) {
  return Number.isInteger(value) && value >= 1 && value <= 65535;
}

function stringsOf(value) {
  return Array.isArray(value) ? value.filter((entry) => typeof entry === 'string') : [];
}

class Settings {
  static async load(argv) {
    const settings = new Settings();
    settings.arguments = parseArguments(argv);
    settings.stored = await readStoredObject(SETTINGS_KEY);
    return settings;
  }

  // Until the user chooses folders, the desktop's videos folder is the library.
  get folders() {
    if (this.arguments.folders.length > 0) return this.arguments.folders;
    if (Array.isArray(this.stored.folders)) return stringsOf(this.stored.folders);
    return [host.modules.FileSystem.constants.videosFolder];
  }

  // Whether the folders are the user's choice rather than the desktop's videos folder.
  get foldersChosen() {
    return this.arguments.folders.length > 0 || Array.isArray(this.stored.folders);
  }

  // Folders chosen in the window replace the ones this run was started with.
  async setFolders(folders) {
    this.arguments.folders = [];
    this.stored.folders = folders;
    await this.save();
  }

  // --no-announce holds for the run whatever the stored choice.
  get announceForcedOff() {
    return this.arguments.announce === false;
  }

  get announceChoice() {
    return this.stored.announce !== false;
  }

  get announce() {
    return !this.announceForcedOff && this.announceChoice;
  }

  // --no-upnp holds for the run whatever the stored choice.
  get tvSharingForcedOff() {
    return this.arguments.tvSharing === false;
  }

  get tvSharingChoice() {
    return this.stored.tvSharing !== false;
  }

  get tvSharing() {
    return !this.tvSharingForcedOff && this.tvSharingChoice;
  }

  // The name TVs show; empty for "Corvanto on <computer>".
  get tvName() {
    return typeof this.stored.tvName === 'string' ? this.stored.tvName : '';
  }

  // The seconds between rescans the person chose; null leaves them to the library service.
  get rescanChoice() {
    if (this.arguments.rescanSeconds) return this.arguments.rescanSeconds;
    return this.stored.rescanSeconds > 0 ? this.stored.rescanSeconds : null;
  }

  // null: the first free port from 8090 up.
  get port() {
    return isPort(this.stored.port) ? this.stored.port : null;
  }

  get hidden() {
    return stringsOf(this.stored.hidden);
  }

  // Whether closing the window leaves the videos served; null until the person says.
  get keepServing() {
    return typeof this.stored.keepServing === 'boolean' ? this.stored.keepServing : null;
  }

  get sort() {
    return SORT_ORDERS.includes(this.stored.sort) ? this.stored.sort : 'name';
  }

  async update(changes) {
    Object.assign(this.stored, changes);
    if ('rescanSeconds' in changes) delete this.arguments.rescanSeconds;
    await this.save();
  }

  async save() {
    await host.modules.Storage.setItem(SETTINGS_KEY, JSON.stringify(this.stored));
  }
}
