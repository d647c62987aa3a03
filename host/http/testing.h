// http testing: the seams through which tests trust their own certificate authority and stand
// in for a missing libcurl.
#pragma once

namespace host::http::testing {

// Certificates are checked against this PEM file instead of the system's (null or "": the
// system's again).
void TrustCaFile(const char* path);

// The next transfer loads libcurl again by this file name (null: its own); no transfer may be
// running.
void UseLibrary(const char* soname);

} // namespace host::http::testing
