#include "messages/users.h"

namespace brevix {

QString gUserID;
QString gWSID;

}  // namespace brevix
