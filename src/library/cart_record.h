#pragma once
// A cart of the BBS importer's list: found on the BBS (a cell of a listing sheet) or already
// downloaded by PICO-8 (an .nfo file in its BBS folder).
#include <memory>
#include <optional>
#include <string>

#include "library/list_editor_base.h"
#include "platform/media/image.h"

namespace library {

struct CartRecord : ListRecord {
  std::string post_id;   // the BBS post id (network: field 1 of the first metadata line; .nfo: "lid")
  std::string title;
  std::string author;
  std::string basename;  // network: the fifth metadata line; .nfo: "mid"
  std::optional<std::string> filename;     // network carts only
  std::optional<std::string> cat_id;       // network carts only
  std::optional<std::string> datetime;     // network carts whose first line has it
  std::optional<std::string> target_path;  // downloaded carts: the .nfo file
  std::shared_ptr<const platform::media::Image> thumbnail;  // 128 x 128, or the cart's picture
};

}  // namespace library
