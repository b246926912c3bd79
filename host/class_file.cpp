#include "class_file.h"

#include <cstdint>
#include <vector>

namespace vorel {
namespace {

// Reads big-endian numbers; any read past the end marks the reader failed.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Failed() const { return failed_; }

  uint32_t Number(size_t size) {
    if (size > bytes_.size() - at_) {
      failed_ = true;
      at_ = bytes_.size();
      return 0;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes_[at_++]);
    return value;
  }
  std::string_view Bytes(size_t size) {
    if (size > bytes_.size() - at_) {
      failed_ = true;
      at_ = bytes_.size();
      return {};
    }
    at_ += size;
    return bytes_.substr(at_ - size, size);
  }
  void Skip(size_t size) { Bytes(size); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

// The constant pool's UTF-8 entries by index (others empty). Returns false for an unknown tag.
bool ReadConstantPool(Reader& in, std::vector<std::string_view>& texts) {
  uint32_t count = in.Number(2);
  texts.assign(count, {});
  for (uint32_t i = 1; i < count && !in.Failed(); ++i) {
    switch (in.Number(1)) {
      case 1: texts[i] = in.Bytes(in.Number(2)); break;
      case 7: case 8: case 16: case 19: case 20: in.Skip(2); break;
      case 15: in.Skip(3); break;
      case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: in.Skip(4); break;
      case 5: case 6: in.Skip(8); ++i; break;  // takes two entries
      default: return false;
    }
  }
  return !in.Failed();
}

void SkipAttributes(Reader& in) {
  for (uint32_t n = in.Number(2); n > 0 && !in.Failed(); --n) {
    in.Skip(2);
    in.Skip(in.Number(4));
  }
}

void SkipMembers(Reader& in) {
  for (uint32_t n = in.Number(2); n > 0 && !in.Failed(); --n) {
    in.Skip(6);  // access flags, name, descriptor
    SkipAttributes(in);
  }
}

}  // namespace

std::optional<std::string> SourceFileOf(std::string_view classFile) {
  Reader in(classFile);
  if (in.Number(4) != 0xCAFEBABE) return std::nullopt;
  in.Skip(4);  // version
  std::vector<std::string_view> texts;
  if (!ReadConstantPool(in, texts)) return std::nullopt;
  in.Skip(6);  // access flags, this class, super class
  in.Skip(2 * static_cast<size_t>(in.Number(2)));  // interfaces
  SkipMembers(in);  // fields
  SkipMembers(in);  // methods
  for (uint32_t n = in.Number(2); n > 0 && !in.Failed(); --n) {
    uint32_t name = in.Number(2);
    uint32_t length = in.Number(4);
    if (name < texts.size() && texts[name] == "SourceFile" && length == 2) {
      uint32_t source = in.Number(2);
      if (in.Failed() || source == 0 || source >= texts.size() || texts[source].empty()) return std::nullopt;
      return std::string(texts[source]);
    }
    in.Skip(length);
  }
  return std::nullopt;
}

}  // namespace vorel
