// Independent ephemeris for the sun tests: for every Unix time (seconds) on
// the command line prints "declination subsolar-longitude" in degrees
// (apparent place of date, Greenwich apparent sidereal time).
import { createRequire } from 'module';
const require = createRequire(process.argv[2] + '/');
const A = require('astronomy-engine');
const obs = new A.Observer(0, 0, 0);
for (const s of process.argv.slice(3)) {
  const t = A.MakeTime(new Date(Number(s) * 1000));
  const eq = A.Equator(A.Body.Sun, t, obs, true, true);
  let lon = (eq.ra - A.SiderealTime(t)) * 15;
  lon = ((lon % 360) + 540) % 360 - 180;
  console.log(eq.dec.toFixed(6) + ' ' + lon.toFixed(6));
}
