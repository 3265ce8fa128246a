#pragma once
#include <sys/stat.h>

#include <string>

#include "platform/base/refusal.h"

// The new file `fd` takes what the file replaced at `name` in `folder`, as `judged` found
// it, has: its owner and group, or is refused; its permissions without the set-user-id,
// set-group-id and sticky bits, which the figure must not carry; its ACL and extended
// attributes, or is refused where they cannot be read (a file that its owner may neither
// read nor write). `path` names it in the reasons.
refusal take_after(const std::string& path, int fd, int folder, const std::string& name, const struct stat& judged);
