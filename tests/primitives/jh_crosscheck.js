// JH-512 of each input line (hex bytes, "-" for the empty message), one digest per line.
const jh = require('@dashevo/x11-hash-js/lib/jh');
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((l) => l.length > 0);
const out = lines.map((line) => {
    const msg = line === '-' ? [] : Array.from(Buffer.from(line, 'hex'));
    return jh(msg, 1, 0).toUpperCase();
});
process.stdout.write(out.join('\n') + '\n');
