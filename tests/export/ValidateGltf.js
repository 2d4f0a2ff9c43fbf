// node ValidateGltf.js NODE_MODULES FILE: the Khronos glTF validator's report on FILE (a .glb,
// or a .gltf with its side files) as one line of JSON: the counts of errors, warnings, infos
// and hints, and the messages. Exit 3 with the reason when the validator is not installed.
const fs = require('fs');
const path = require('path');
let validator;
try {
  validator = require(path.join(process.argv[2], 'gltf-validator'));
} catch (e) {
  console.error('the gltf-validator package is missing from ' + process.argv[2]);
  process.exit(3);
}
const file = process.argv[3];
const folder = path.dirname(file);
validator
  .validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    externalResourceFunction: (uri) => Promise.resolve(new Uint8Array(fs.readFileSync(path.join(folder, decodeURIComponent(uri))))),
  })
  .then((report) => console.log(JSON.stringify(report.issues)))
  .catch((e) => {
    console.error('the validator failed on ' + file + ': ' + e);
    process.exit(4);
  });
