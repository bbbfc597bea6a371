/*
 * Identifies a picture's format from its leading bytes and reads its pixel size from the header,
 * for PNG, GIF, BMP and JPEG. ReadImageInfoFromFile reads at most the first 65536 bytes of a file
 * and hands them to ReadImageInfo. It rereads the whole file only for a JPEG whose frame header
 * was not found in that block. ReadPictureFile returns a file's full bytes, first checking, when a
 * root is given, that the resolved path stays under that folder.
 */
#include "Word/ImageInfo.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Files.h"

namespace qm::word {

namespace {
// Readers for big- and little-endian 16- and 32-bit values at offset i; callers check that the
// bytes exist. Le32 gives a signed value because BMP sizes are signed.
unsigned Be16(const Bytes& d, size_t i) { return (unsigned char)d[i] << 8 | (unsigned char)d[i + 1]; }
unsigned Le16(const Bytes& d, size_t i) { return (unsigned char)d[i] | (unsigned char)d[i + 1] << 8; }
unsigned long Be32(const Bytes& d, size_t i) { return (unsigned long)Be16(d, i) << 16 | Be16(d, i + 2); }
long Le32(const Bytes& d, size_t i) {
  return long(int32_t(uint32_t(Le16(d, i)) | uint32_t(Le16(d, i + 2)) << 16));
}
}  // namespace

ImageInfo ReadImageInfo(const Bytes& d) {
  ImageInfo r;
  if (d.size() >= 24 && d.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && d.compare(12, 4, "IHDR") == 0) {
    r.type = u"png";
    r.width = int(Be32(d, 16));
    r.height = int(Be32(d, 20));
  } else if (d.size() >= 10 && (d.compare(0, 6, "GIF87a") == 0 || d.compare(0, 6, "GIF89a") == 0)) {
    r.type = u"gif";
    r.width = int(Le16(d, 6));
    r.height = int(Le16(d, 8));
  } else if (d.size() >= 26 && d[0] == 'B' && d[1] == 'M') {
    r.type = u"bmp";
    long w = Le32(d, 18), h = Le32(d, 22);
    // A negative BMP height marks rows stored top-down; the absolute value is the size.
    r.width = int(w < 0 ? -w : w);
    r.height = int(h < 0 ? -h : h);
  } else if (d.size() >= 4 && (unsigned char)d[0] == 0xFF && (unsigned char)d[1] == 0xD8) {
    r.type = u"jpeg";
    // Walk the segments to the first start-of-frame marker.
    size_t i = 2;
    // i + 9 < size keeps every byte up to the frame's width field (i + 8) in range. Stray non-0xFF
    // bytes and repeated 0xFF fill bytes are skipped one at a time.
    while (i + 9 < d.size()) {
      if ((unsigned char)d[i] != 0xFF) {
        ++i;
        continue;
      }
      unsigned char m = (unsigned char)d[i + 1];
      if (m == 0xFF) {
        ++i;
        continue;
      }
      // These markers carry no length field, so only the two marker bytes are stepped over.
      if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
        i += 2;
        continue;
      }
      unsigned len = Be16(d, i + 2);
      // Start-of-frame codes lie in 0xC0–0xCF, except three codes sharing that range that are not
      // frames. A frame holds a precision byte and then height and width, hence i + 5 and i + 7.
      bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
      if (sof) {
        r.height = int(Be16(d, i + 5));
        r.width = int(Be16(d, i + 7));
        break;
      }
      // A length below 2 cannot even cover its own field; stopping here keeps the walk from
      // stalling.
      if (len < 2) break;
      i += 2 + len;
    }
  }
  // This also clears a JPEG where no frame was found: its size stays 0, so the result becomes
  // empty and invalid.
  if (r.width <= 0 || r.height <= 0 || r.width > 100000 || r.height > 100000) r = ImageInfo{};
  return r;
}

ImageInfo ReadImageInfoFromFile(const String& fileName) {
  std::ifstream f(ToNativePath(fileName), std::ios::binary);
  if (!f) return {};
  Bytes head(65536, '\0');
  f.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(f.gcount()));
  ImageInfo r = ReadImageInfo(head);
  // Rereads only when the block came back full, so the file may be longer, and the data begins
  // like a JPEG.
  if (!r.Valid() && head.size() == 65536 && (unsigned char)head[0] == 0xFF && (unsigned char)head[1] == 0xD8) {
    // A JPEG whose frame header lies past the first block: read it whole.
    f.clear();
    f.seekg(0);
    Bytes all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    r = ReadImageInfo(all);
  }
  return r;
}

namespace {
bool InsideFolder(const String& file, const String& root) {
  std::error_code ec;
  auto f = std::filesystem::weakly_canonical(ToNativePath(file), ec);
  if (ec) return false;
  auto r = std::filesystem::weakly_canonical(ToNativePath(root), ec);
  if (ec) return false;
  auto rel = f.lexically_relative(r);
  // weakly_canonical first resolves links and dot parts in the existing portion of each path. An
  // empty relative path means none exists, as across drives; a first part of ".." means the file
  // lies outside root.
  return !rel.empty() && rel.is_relative() && *rel.begin() != "..";
}
}  // namespace

Bytes ReadPictureFile(const String& fileName, const String& root) {
  if (fileName.empty()) return {};
  // An empty root skips the folder check.
  if (!root.empty() && !InsideFolder(fileName, root)) return {};
  std::error_code ec;
  // Rejects directories and missing paths; filesystem errors land in ec instead of throwing.
  if (!std::filesystem::is_regular_file(ToNativePath(fileName), ec)) return {};
  std::ifstream f(ToNativePath(fileName), std::ios::binary);
  if (!f) return {};
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace qm::word
