// The page's side of a program built for the browser. The page hands each run of a program
// an object of its own as the module's `page`:
//   settings      {size: 'WxH', output: a path ending in .svg or '', screen: true or ''}
//   read(deliver) standard input wants bytes: deliver(Uint8Array) once there are some,
//                 an empty array at the end of input; deliver may be called at once
//   write(fd, bytes)  the bytes the program writes to standard output (1) or error (2)
//   show(pixels, width, height, colours, status, complete)  the framebuffer, a colour number
//                 a pixel, the palette's colours as 0xRRGGBB, a line of status, and whether
//                 the figure is complete
//   key()         the next key pressed, -1 when none is waiting
// Other descriptors are the module's own file system's.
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

  fd_read__deps: ['$file_system_call', '$page_input'],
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
    if (fd != 0) return file_system_call(SYSCALLS.doReadv, fd, iov, iovcnt, pnum);
    if (page_input.pending) return copy(page_input.pending);
    return Asyncify.handleSleep(function(wakeUp) {
      Module.page.read(function(bytes) { wakeUp(copy(bytes)); });
    });
  },

  fd_write__deps: ['$file_system_call'],
  fd_write: function(fd, iov, iovcnt, pnum) {
    if (fd != 1 && fd != 2) return file_system_call(SYSCALLS.doWritev, fd, iov, iovcnt, pnum);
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
