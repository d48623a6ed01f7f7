// The command language's word splitter on any line of bytes.
//
// Besides not crashing: a line that splits is split the same way after its words are written
// back quoted (each word in single quotes), so the splitter and the quoting that tests and
// tools use to build command lines agree on every word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "QuoteWord.h"
#include "qzhost/script/WordSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const qzhost::SplitResult split = qzhost::SplitWords(line);
  if (!split.ok()) return 0;

  std::string quoted;
  for (const std::string& word : split.words) quoted += testsupport::Quote(word) + ' ';
  const qzhost::SplitResult again = qzhost::SplitWords(quoted);
  if (!again.ok() || again.words != split.words) std::abort();
  return 0;
}
