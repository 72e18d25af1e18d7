#pragma once

namespace vcrm {

// Registers the product-lines page with the sections that show lines: the
// lines of a project (editable with the project), and read-only the lines
// of the documents of a company and of a campaign.
void RegisterProductsInPages();

} // namespace vcrm
