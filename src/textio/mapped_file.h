// Standard input when it is a regular file: its bytes are shown where the
// system keeps them, mapped a region at a time, instead of copied by read().
//
// The file is shown up to the size that it had when the run began, and read
// from there on, so that a log that grows while it is read is read to its
// end. A log that shrinks while it is read would end the process with SIGBUS
// at the first touch of a mapped page past its new end: a handler puts zero
// pages over the rest of the region and marks the failure, which show() then
// reports as kFileShrank. Only the current region is mapped, so that the
// pages behind it do not count as the process's memory.
#ifndef LGSCAN_TEXTIO_MAPPED_FILE_H_
#define LGSCAN_TEXTIO_MAPPED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "textio/byte_stream.h"
#include "textio/fd_stream.h"

namespace textio {

class MappedFileSource : public FdSource {
 public:
  // Maps `fd` when it is a regular file on a system that maps files, from
  // its current offset on; otherwise it reads `fd` as an FdSource does.
  explicit MappedFileSource(int fd);
  ~MappedFileSource() override;
  MappedFileSource(const MappedFileSource&) = delete;
  MappedFileSource& operator=(const MappedFileSource&) = delete;

  std::string_view show(std::uint64_t position, std::size_t size, int& error) override;

  // Whether the file is mapped, and shown.
  bool mapped() const { return showing_; }

 private:
  // Stops showing: read() goes on from `position`.
  void stop_showing(std::uint64_t position);
  void unmap();

  bool guarding_ = false;  // The SIGBUS handler is in place.
  bool showing_ = false;
  std::uint64_t start_ = 0;  // The file's offset when the run began.
  std::uint64_t shown_ = 0;  // How many bytes from there on can be shown.
  std::uint64_t file_size_ = 0;
  char* region_ = nullptr;           // The mapped region, if any,
  std::uint64_t region_offset_ = 0;  // where it lies in the file,
  std::size_t region_size_ = 0;      // and its length.
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_MAPPED_FILE_H_
