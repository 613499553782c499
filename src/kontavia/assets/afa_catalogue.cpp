#include "kontavia/assets/afa_catalogue.h"

namespace kontavia {

// Placeholder until the catalogue data lands.
const std::vector<AfaCatalogueEntry>& afa_catalogue_entries() {
    static const std::vector<AfaCatalogueEntry> entries;
    return entries;
}

}  // namespace kontavia
