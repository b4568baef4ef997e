// Builds the rotator map's coastline from Natural Earth land polygons (public
// domain; the npm package world-atlas ships them as TopoJSON).
//
//   node tools/coast/make_coast.mjs [NODE_MODULES_DIR] [OUT]
//     default: ./node_modules and assets/rotator/layer1.pnt
//
// Output: 6-byte records, three little-endian signed 16-bit integers: code,
// latitude and longitude in arc-minutes.  A code above 1000 starts an object:
// 1001 a land area (outer ring, filled), 2001 a line (a lake's shore, the
// ring of a hole, drawn open); 0 continues the object.  Consecutive points
// that round to the same arc-minute are written once.
import { createRequire } from 'module';
import { readFileSync, writeFileSync } from 'fs';
import path from 'path';

const modules = path.resolve(process.argv[2] || 'node_modules');
const out = process.argv[3] || 'assets/rotator/layer1.pnt';
const require = createRequire(path.join(modules, 'x.js'));
const topo = JSON.parse(readFileSync(require.resolve('world-atlas/land-110m.json'), 'utf8'));

// Arcs: quantised and delta-encoded.
const [sx, sy] = topo.transform.scale;
const [tx, ty] = topo.transform.translate;
const arcs = topo.arcs.map((arc) => {
  let x = 0, y = 0;
  return arc.map(([dx, dy]) => { x += dx; y += dy; return [x * sx + tx, y * sy + ty]; });
});
function ring(indices) {
  const pts = [];
  for (const i of indices) {
    const a = i < 0 ? arcs[~i].slice().reverse() : arcs[i];
    pts.push(...(pts.length ? a.slice(1) : a));
  }
  return pts;
}

const recs = [];
function emit(code, pts) {
  let last = null, n = 0;
  for (const [lon, lat] of pts) {
    const la = Math.round(lat * 60), lo = Math.round(lon * 60);
    if (last && last[0] === la && last[1] === lo) continue;
    recs.push([n === 0 ? code : 0, la, lo]);
    last = [la, lo];
    ++n;
  }
}
function polygon(p) {
  p.forEach((r, k) => emit(k === 0 ? 1001 : 2001, ring(r)));
}
function geometry(g) {
  if (g.type === 'GeometryCollection') g.geometries.forEach(geometry);
  else if (g.type === 'Polygon') polygon(g.arcs);
  else if (g.type === 'MultiPolygon') g.arcs.forEach(polygon);
}
geometry(topo.objects.land);

const buf = Buffer.alloc(recs.length * 6);
recs.forEach(([c, la, lo], i) => {
  buf.writeInt16LE(c, i * 6);
  buf.writeInt16LE(la, i * 6 + 2);
  buf.writeInt16LE(lo, i * 6 + 4);
});
writeFileSync(out, buf);
console.log(`${out}: ${recs.length} points`);
