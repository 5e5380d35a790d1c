#include "persprog/shell/data_source_menu.h"

namespace persprog {

// The data-source and action menus are not built yet: row 3 of the setup
// menu comes straight back to the menu.
void DataSourceMenu() {}

}  // namespace persprog
