// Independent ephemeris for the sun tables: day length at longitude 0 from
// astronomy-engine's sunrise and sunset.  Arguments: node_modules folder,
// then dates "YYYY-MM-DD", "--", latitudes.  Prints one line per date with
// the daylight half width in map pixels (792 for 24 hours) per latitude,
// "nan" where the Sun does not rise or set.
import { createRequire } from 'module';
const require = createRequire(process.argv[2] + '/');
const A = require('astronomy-engine');
const args = process.argv.slice(3);
const sep = args.indexOf('--');
const dates = args.slice(0, sep), lats = args.slice(sep + 1).map(Number);
for (const d of dates) {
  const start = A.MakeTime(new Date(d + 'T00:00:00Z'));
  const out = [];
  for (const lat of lats) {
    const obs = new A.Observer(lat, 0, 0);
    const rise = A.SearchRiseSet(A.Body.Sun, obs, +1, start, 1);
    const set = rise && A.SearchRiseSet(A.Body.Sun, obs, -1, rise, 1);
    out.push(rise && set ? (((set.ut - rise.ut) * 792 * 0.5).toFixed(3)) : 'nan');
  }
  console.log(out.join(' '));
}
