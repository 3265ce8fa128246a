// The page's side of a program built for the browser. The page hands each run of a program
// an object of its own as the module's `page`:
//   settings      {size: 'WxH', output: a path ending in .svg or '', screen: true or '',
//                 workers: how many instances may draw a figure (engine.js), stack: the
//                 bytes of the engine's stack where the page knows them}
//   read(deliver) standard input wants bytes: deliver(Uint8Array) once there are some,
//                 an empty array at the end of input; deliver may be called at once
//   write(fd, bytes)  the bytes the program writes to standard output (1) or error (2)
//   show(pixels, width, height, colours, status, complete, lines)  the framebuffer, a colour
//                 number a pixel, the palette's colours as 0xRRGGBB, a line of status,
//                 whether the figure is complete, and its lines drawn so far
//   key()         the next key pressed, -1 when none is waiting
//   refused()     the answer line just read was refused; the question comes again
//   file(bytes)   the bytes written to the figure's file, in order, as they are written:
//                 a view of the module's memory, good only during the call. The file is
//                 made whole only once the program ends with status 0.
// In a worker, the engine (engine.js) adds what the instances of one figure share:
// settings.instance, crew(threads), nextItem(count, drawn) and elsewhere (page_threads.cpp).
// Other descriptors are the module's own file system's. Its regular files are the figure's
// and its trial: written from their start to their end, they are handed to the page rather
// than kept, so that a file of gigabytes is never held twice, nor grown and copied again.
mergeInto(LibraryManager.library, {
  // What the page gave standard input and a read has not yet taken.
  $page_input: {pending: null},
  // A read or write of the module's own files, as the library's own would make it.
  $file_system_call__deps: ['$SYSCALLS', '$FS'],
  $file_system_call: function(call, fd, iov, iovcnt, pnum) {
    try {
      HEAPU32[pnum >> 2] = call(SYSCALLS.getStreamFromFD(fd), iov, iovcnt);
      return 0;
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },

  fd_read__deps: ['$file_system_call', '$page_input', '$FS', '$callUserCallback'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    function copy(bytes) {
      var done = 0;
      for (var i = 0; i < iovcnt && done < bytes.length; i++) {
        var base = HEAPU32[(iov + 8 * i) >> 2], length = HEAPU32[(iov + 8 * i + 4) >> 2];
        var n = Math.min(length, bytes.length - done);
        HEAPU8.set(bytes.subarray(done, done + n), base);
        done += n;
      }
      page_input.pending = done < bytes.length ? bytes.subarray(done) : null;
      HEAPU32[pnum >> 2] = done;
      return 0;
    }
    if (fd != 0) {
      return file_system_call(function(stream, iov, iovcnt) {
        if (FS.isFile(stream.node.mode) && stream.node.usedBytes && !stream.node.contents)
          throw new FS.ErrnoError({{{ cDefine('EIO') }}});
        return SYSCALLS.doReadv(stream, iov, iovcnt);
      }, fd, iov, iovcnt, pnum);
    }
    if (page_input.pending) return copy(page_input.pending);
    // Woken later as the module's own waits are, so that a program whose main returns
    // after it ends the module's run; bytes given at once are read at once.
    return Asyncify.handleSleep(function(wakeUp) {
      var later = false;
      Module.page.read(function(bytes) { callUserCallback(function() { wakeUp(copy(bytes)); }, !later); });
      later = true;
    });
  },

  // What is written to the end of a regular file goes to the page, and the file only
  // counts its bytes; a write elsewhere in it, or a read, fails: it is the figure's.
  $write_to_page__deps: ['$FS'],
  $write_to_page: function(stream, iov, iovcnt) {
    var node = stream.node;
    if (!FS.isFile(node.mode)) return SYSCALLS.doWritev(stream, iov, iovcnt);
    if (stream.position != node.usedBytes || node.contents && node.contents.length) throw new FS.ErrnoError({{{ cDefine('EIO') }}});
    var done = 0;
    for (var i = 0; i < iovcnt; i++) {
      var base = HEAPU32[(iov + 8 * i) >> 2], length = HEAPU32[(iov + 8 * i + 4) >> 2];
      if (length) Module.page.file(HEAPU8.subarray(base, base + length));
      done += length;
    }
    node.usedBytes += done;
    stream.position += done;
    node.timestamp = Date.now();
    return done;
  },

  fd_write__deps: ['$file_system_call', '$write_to_page'],
  fd_write: function(fd, iov, iovcnt, pnum) {
    if (fd != 1 && fd != 2) return file_system_call(write_to_page, fd, iov, iovcnt, pnum);
    var done = 0;
    for (var i = 0; i < iovcnt; i++) {
      var base = HEAPU32[(iov + 8 * i) >> 2], length = HEAPU32[(iov + 8 * i + 4) >> 2];
      Module.page.write(fd, HEAPU8.slice(base, base + length));
      done += length;
    }
    HEAPU32[pnum >> 2] = done;
    return 0;
  },
});
