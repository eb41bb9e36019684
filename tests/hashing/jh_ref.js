// Reference JH-512 over files, from @dashevo/x11-hash-js.
// Arguments: the module folder, then <path>:<offset> pairs; prints one hex digest per line.
const fs = require('fs');
const jh = require(process.argv[2] + '/lib/jh');
for (const arg of process.argv.slice(3)) {
    const cut = arg.lastIndexOf(':');
    const bytes = fs.readFileSync(arg.slice(0, cut)).subarray(Number(arg.slice(cut + 1)));
    console.log(jh(Array.from(bytes), 1, 0));
}
