// Prints the geodesic (WGS84) bearing and distance of station pairs with an
// independent library (geographiclib-geodesic), one line per pair:
//   lat1 lon1 lat2 lon2 azimuth_deg distance_km
// usage: node geodesic_check.mjs NODE_MODULES_DIR < pairs
import { createRequire } from 'module';
import { readFileSync } from 'fs';
import path from 'path';

const require = createRequire(path.join(path.resolve(process.argv[2]), 'x.js'));
const { Geodesic } = require('geographiclib-geodesic');
const g = Geodesic.WGS84;
for (const line of readFileSync(0, 'utf8').split('\n')) {
  const v = line.trim().split(/\s+/).map(Number);
  if (v.length !== 4 || v.some(Number.isNaN)) continue;
  const r = g.Inverse(v[0], v[1], v[2], v[3]);
  const az = (r.azi1 + 360) % 360;
  console.log(`${v.join(' ')} ${az.toFixed(6)} ${(r.s12 / 1000).toFixed(6)}`);
}
