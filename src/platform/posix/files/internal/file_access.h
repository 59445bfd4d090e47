// What lets others use a file beyond its permission bits, passed from one open file to another
// (file_access.cpp): its POSIX access ACL and its user.* extended attributes.
#pragma once

namespace posix {

// Gives the file open as `to` the user.* extended attributes of the file open as `from`, and
// takes away those of its own that `from` lacks, so that it ends with exactly `from`'s.
// user.DOSATTRIB (hidden and system) is left as `to` has it: those stay the file's own. A file
// system without extended attributes holds none: nothing to do. 0 or the errno.
int CarryUserAttributes(int from, int to);
// Gives the file open as `to` the access ACL of the file open as `from` (the raw
// system.posix_acl_access attribute in the kernel's own format, its mask included, which the
// kernel also takes as the group permission bits), or takes away its own when `from` has none.
// Made after the permission bits are set, which the ACL then agrees with. A file system without
// ACLs: nothing to do. 0 or the errno.
int CarryAccessAcl(int from, int to);

} // namespace posix
