const probe = host.modules.HostProbe;
const show = (error) =>
  console.log(JSON.stringify([
    error instanceof Error,
    error.code,
    error.message,
    'domain' in error ? error.domain : 'no domain',
    'errorCode' in error ? error.errorCode : 'no errorCode',
  ]));
(async () => {
  await probe.rejectWith('-40', 'Start TCP Server Faild', 'com.kesti.corvanto.test', -40).catch(show);
  await probe.rejectWith('KestiHttpServer run command /usr/sbin/lsof failed').catch(show);
  host.exit(0);
})();
