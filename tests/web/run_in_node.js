// usage: node run_in_node.js PROGRAM
// Runs PROGRAM.js of the browser build as the native program would run: the answers from
// standard input, the texts on standard output and error, and SELFSIM_SIZE and
// SELFSIM_OUTPUT (an .svg) of the environment given as the page's settings; the SVG is
// written beside where SELFSIM_OUTPUT names it and takes that name once the program ends
// with status 0, and the status is the program's. The program runs on a thread of node's
// with a stack for the deepest figure (32767 levels of a few hundred bytes), which it is
// told, as a page tells the stack its browser gives.
'use strict';
const fs = require('fs');
const path = require('path');
const {Worker, isMainThread} = require('worker_threads');

const stackMegabytes = 64;

if (isMainThread) {
  const thread = new Worker(__filename, {argv: process.argv.slice(2), resourceLimits: {stackSizeMb: stackMegabytes}});
  thread.on('exit', (status) => { process.exitCode = status; });
} else {
  const program = require(path.resolve(process.argv[2] + '.js'));
  const output = process.env.SELFSIM_OUTPUT || '';
  const partial = output && path.join(path.dirname(output), `.${path.basename(output)}.${process.pid}`);
  let file = -1;
  let input = fs.readFileSync(0);

  program({
    thisProgram: path.basename(process.argv[2]),
    page: {
      // Less than the thread's stack by what node's own calls beneath the program take.
      settings: {size: process.env.SELFSIM_SIZE || '640x480', output: output && '/figure.svg', screen: '',
                 stack: (stackMegabytes - 1) << 20},
      read(deliver) {
        const bytes = input;
        input = new Uint8Array(0);
        deliver(bytes);
      },
      write(fd, bytes) { fs.writeSync(fd, bytes); },
      file(bytes) {
        if (file < 0) file = fs.openSync(partial, 'w');
        fs.writeSync(file, bytes);
      },
    },
    onExit(status) {
      if (file >= 0) fs.closeSync(file);
      if (status === 0 && output) {
        if (file < 0) fs.writeFileSync(partial, '');
        fs.renameSync(partial, output);
      } else if (file >= 0) {
        fs.unlinkSync(partial);
      }
      process.exit(status);
    },
  });
}
