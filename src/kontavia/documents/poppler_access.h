// Serialised access to poppler for every reader of PDF bytes in the process (text extraction,
// embedded files). Poppler's colour management (lcms2) shares state between documents without
// locking it, so only one document may be open at any time. Holding a PopplerAccess also switches
// poppler's error printing off: damaged uploads are expected and answered with a status.
//
//   const PopplerAccess access;   // blocks until no other thread uses poppler
//   std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(...));
//
// Safe for concurrent use; not re-entrant (a thread must not construct a second one).
#pragma once

#include <mutex>

namespace kontavia {

class PopplerAccess {
  public:
    PopplerAccess();
    PopplerAccess(const PopplerAccess&) = delete;
    PopplerAccess& operator=(const PopplerAccess&) = delete;

  private:
    std::lock_guard<std::mutex> hold_;
};

}  // namespace kontavia
