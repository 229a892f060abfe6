// ndx_int.h - internals of the NDX layer shared by its source files: page
// accessors and the checked loading of the pages of the path.
#ifndef VIRNO_NDX_NDX_INT_H_
#define VIRNO_NDX_NDX_INT_H_

#include <cstddef>
#include <cstdint>

#include "ndx/ndx.h"
#include "util/util.h"

namespace virno {

constexpr std::size_t kNdxPageHead = 4;  // count byte and 3 unused bytes

// Stores code in g_error.LastError and returns it.
ErrorCode NdxDone(ErrorCode code);

inline int PageCount(const std::uint8_t* page) { return page[0]; }

// REQUIRES: 1 <= i <= count + 1 of a page that passed LoadLevel.
inline const std::uint8_t* EntryAt(const NDXIndex& ndx,
                                   const std::uint8_t* page, int i) {
  return page + kNdxPageHead +
         static_cast<std::size_t>(i - 1) * ndx.entry_size;
}

inline bool PageIsLeaf(const std::uint8_t* page) {
  return PageCount(page) == 0 || GetLong(page + kNdxPageHead) == 0;
}

// Whether a page with this count fits its 512 bytes: a leaf holds its
// entries, an interior page its entries and the trailing pointer.
bool PageFits(const NDXIndex& ndx, const std::uint8_t* page, bool leaf);

// Fetches the page of PagePath[level] and checks that it has the form its
// level requires: a leaf at level 0, an interior page above, its count
// fitting the page. Makes level the current level first, so that the pages
// of the levels above stay cached.
// Returns 0, 509, or the code of GetPage.
ErrorCode LoadLevel(NDXIndex& ndx, int level, const std::uint8_t** page);

// The child page of entry i (1..count + 1) of interior page parent (whose
// bytes are page), checked: inside 1..next free - 1, not the root, and not
// already reached from another entry of any page. 0 or 509.
ErrorCode ChildOf(NDXIndex& ndx, std::int32_t parent, const std::uint8_t* page,
                  int i, std::int32_t* child);

}  // namespace virno

#endif  // VIRNO_NDX_NDX_INT_H_
