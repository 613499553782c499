// zlib compression of PDF stream data (the FlateDecode filter). deflate_once is pure and
// thread-safe; a StreamDeflater belongs to one thread.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kontavia::pdf {

// `data` compressed as a zlib stream at the best compression. Meant for data compressed once per
// process and embedded in many documents, where the time spent here does not matter.
[[nodiscard]] std::string deflate_once(std::string_view data);

// Compresses many streams one after another at zlib's fastest level, with one compressor set up
// once: for page contents written once and read rarely, where zlib's default level costs several
// times the drawing of the page. Each result is a complete zlib stream.
class StreamDeflater {
  public:
    StreamDeflater();
    ~StreamDeflater();
    StreamDeflater(const StreamDeflater&) = delete;
    StreamDeflater& operator=(const StreamDeflater&) = delete;

    // The concatenation of `pieces`, compressed. Throws PdfError when zlib fails.
    [[nodiscard]] std::string deflate(std::span<const std::string_view> pieces);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kontavia::pdf
