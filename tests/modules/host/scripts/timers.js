const log = [];
setTimeout(() => log.push('b'), 20);
setTimeout(() => log.push('a'), 0);
const cancelled = setTimeout(() => log.push('cancelled'), 10);
clearTimeout(cancelled);
setTimeout((x, y) => log.push(x + y), 5, 'ar', 'gs');
let ticks = 0;
const interval = setInterval(() => {
  ticks += 1;
  log.push('tick' + ticks);
  if (ticks === 3) clearInterval(interval);
}, 30);
setTimeout(() => {
  console.log(log.join(','));
  host.exit(7);
}, 600);
