// A value made into argument text once goes to each call as the value itself would, beside
// plain arguments, and is checked by its kind as they are.
const probe = host.modules.HostProbe;
(async () => {
  const record = host.argumentText({ a: undefined, b: [1, undefined, () => 0], c: 'x' });
  console.log(record.text);
  console.log(JSON.stringify([await probe.echoObject(record), await probe.echoObject(record)]));
  const digests = [{ c: 'x' }, { c: 'x' }, { c: 'y' }, 'x', 'x '].map((value) => host.argumentText(value).digest);
  console.log(digests[0] === digests[1], new Set(digests).size);
  console.log(probe.add(host.argumentText(2), 3), JSON.stringify(probe.describe(host.argumentText({ x: [true] }))));
  try {
    await probe.echoArray(record);
  } catch (error) {
    console.log(error instanceof TypeError, error.message);
  }
  host.exit(0);
})();
