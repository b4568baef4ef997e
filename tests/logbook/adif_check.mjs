// Parses ADIF files with an independent reader (adif-parser-ts) and prints,
// per file, one JSON line: {"file", "records": [{call, band, mode, ... the
// fields listed in keep}]} or {"file", "error"}.
// usage: node adif_check.mjs NODE_MODULES_DIR FILE...
import { createRequire } from 'module';
import { readFileSync } from 'fs';
import path from 'path';

const [modules, ...files] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modules), 'x.js'));
const { AdifParser } = require('adif-parser-ts');

const keep = ['call', 'band', 'mode', 'submode', 'freq', 'qso_date', 'time_on', 'time_off',
  'rst_sent', 'rst_rcvd', 'station_callsign', 'gridsquare', 'my_gridsquare', 'cqz', 'ituz',
  'comment', 'qslmsg', 'stx', 'app_sidecar_band', 'app_sidecar_mode'];
let failed = false;
for (const f of files) {
  try {
    // ADIF lengths count bytes: read each byte as one character.
    const parsed = AdifParser.parseAdi(readFileSync(f, 'latin1'));
    const records = (parsed.records || []).map((r) => {
      const o = {};
      for (const k of keep) if (k in r) o[k] = r[k];
      return o;
    });
    console.log(JSON.stringify({ file: f, header: parsed.header || null, records }));
  } catch (e) {
    failed = true;
    console.log(JSON.stringify({ file: f, error: String(e.message || e) }));
  }
}
process.exit(failed ? 1 : 0);
