// SPDX-License-Identifier: MIT
// Built by the seam tests as one of a product library's own files: the first header, the
// library's public one, must be found; the second, another service's internals, must not.
#include TORVAN_SEAM_PUBLIC
#include TORVAN_SEAM_INTERNAL
