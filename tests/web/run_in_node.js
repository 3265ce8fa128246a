// usage: node run_in_node.js PROGRAM
// Runs PROGRAM.js of the browser build as the native program would run: the answers from
// standard input, the texts on standard output and error, and SELFSIM_SIZE and
// SELFSIM_OUTPUT (an .svg) of the environment given as the page's settings; the SVG is
// written where SELFSIM_OUTPUT names it, and the status is the program's.
'use strict';
const fs = require('fs');
const path = require('path');

const program = require(path.resolve(process.argv[2] + '.js'));
const output = process.env.SELFSIM_OUTPUT || '';
const inModule = '/figure.svg';
let input = fs.readFileSync(0);

program({
  thisProgram: path.basename(process.argv[2]),
  page: {
    settings: {size: process.env.SELFSIM_SIZE || '640x480', output: output && inModule, screen: ''},
    read(deliver) {
      const bytes = input;
      input = new Uint8Array(0);
      deliver(bytes);
    },
    write(fd, bytes) { fs.writeSync(fd, bytes); },
  },
  onExit(status) {
    if (status === 0 && output) fs.writeFileSync(output, this.FS.readFile(inModule));
    process.exitCode = status;
  },
});
