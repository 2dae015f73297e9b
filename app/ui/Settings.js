// The run's settings: the command line (host.argv) over what Storage keeps under "settings".
const SETTINGS_KEY = 'settings';
const DEFAULT_RESCAN_SECONDS = 60;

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

async function loadSettings(argv) {
  const fromArguments = parseArguments(argv);
  const stored = await readStoredObject(SETTINGS_KEY);
  const storedFolders = Array.isArray(stored.folders) ? stored.folders.filter((f) => typeof f === 'string') : [];
  let folders = fromArguments.folders;
  if (folders.length === 0) folders = storedFolders;
  if (folders.length === 0) folders = [host.modules.FileSystem.constants.videosFolder];
  return {
    folders,
    announce: fromArguments.announce !== undefined ? fromArguments.announce : stored.announce !== false,
    rescanSeconds: fromArguments.rescanSeconds || (stored.rescanSeconds > 0 ? stored.rescanSeconds : DEFAULT_RESCAN_SECONDS),
  };
}
