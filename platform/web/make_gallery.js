// usage: node make_gallery.js GALLERY.md OUTPUT.js
// The page's gallery from the gallery's own page: each section's name for the page, the program and the
// answers of the file its command pipes in, its picture and the size it was drawn at, as
// `const gallery = [...]`, the pictures inside as data addresses. The files are found beside
// GALLERY.md as its commands and pictures name them (docs/examples/..., images/...).
'use strict';
const fs = require('fs');
const path = require('path');

const [markdown, output] = process.argv.slice(2);
const folder = path.dirname(markdown);
const entries = [];
for (const section of fs.readFileSync(markdown, 'utf8').split(/^## /m).slice(1)) {
  const heading = section.slice(0, section.indexOf('\n')).trim();
  const title = /^In the page: «(.+)»\.$/m.exec(section);
  const command = /^build\/bin\/(\w+) < docs\/(examples\/[\w.-]+\.txt)$/m.exec(section);
  const picture = /!\[[^\]]*\]\((images\/[\w.-]+\.png)\)/.exec(section);
  if (!title || !command || !picture)
    throw new Error(`${markdown}: the section "${heading}" gives no page's name, command or picture`);
  const png = fs.readFileSync(path.join(folder, picture[1]));
  entries.push({
    title: title[1],
    program: command[1],
    answers: fs.readFileSync(path.join(folder, command[2]), 'utf8').split('\n').filter((line) => line !== ''),
    size: `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`,  // the picture's, from its header
    picture: 'data:image/png;base64,' + png.toString('base64'),
  });
}
fs.writeFileSync(output, `const gallery = ${JSON.stringify(entries, null, 1)};\n`);
