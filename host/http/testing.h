// http testing: the seam through which tests trust their own certificate authority.
#pragma once

namespace host::http::testing {

// Certificates are checked against this PEM file instead of the system's (null or "": the
// system's again).
void TrustCaFile(const char* path);

} // namespace host::http::testing
