// Calls KestiApplicationService as host.argv[0] lists it, a JSON array of [method, argument],
// and prints one JSON line per call: ["resolved", value], ["returned", value] for a
// synchronous method, or ["rejected", code, message, domain, errorCode]. ["wait", ms] pauses;
// ["waitForFile", path] pauses until the path exists, so a test decides when the next call runs;
// ["openWindow", styleMask] opens another window through the test host's WindowProbe.
const service = host.modules.KestiApplicationService;
const pause = (ms) => new Promise((resume) => setTimeout(resume, ms));
(async () => {
  for (const [method, argument] of JSON.parse(host.argv[0])) {
    if (method === 'wait') {
      await pause(argument);
      continue;
    }
    if (method === 'waitForFile') {
      while (!service.existFile(argument)) await pause(50);
      continue;
    }
    if (method === 'openWindow') {
      await host.modules.WindowProbe.openWindow(argument);
      continue;
    }
    let line;
    try {
      const answer = service[method](argument);
      line = answer instanceof Promise ? ['resolved', await answer] : ['returned', answer];
    } catch (error) {
      line = ['rejected', error.code, error.message, error.domain, error.errorCode];
    }
    console.log(JSON.stringify(line));
  }
  host.exit(0);
})();
