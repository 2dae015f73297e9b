const probe = host.modules.HostProbe;
(async () => {
  const results = [
    await probe.echoString('text'),
    await probe.echoNumber(2.5),
    await probe.echoBoolean(false),
    await probe.echoArray([1, 'two', null]),
    await probe.echoObject({ a: { b: [1] } }),
    await probe.echoObject(),
    await probe.resolveNull(),
    await probe.settleTwice(),
    await probe.resolveLater(20),
  ];
  console.log(JSON.stringify(results));
  host.exit(0);
})();
