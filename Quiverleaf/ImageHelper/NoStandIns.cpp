// The programs users run: every image is served as it is.
#include "Quiverleaf/ImageHelper/ImageProcessStandIns.h"

namespace quiverleaf {

bool ImageProcessStandIns::insteadOfRequest(const ImageHelperProtocol::Request&, const Bytes&, std::int64_t) {
    return false;
}

bool ImageProcessStandIns::insteadOfDrawing(const ImageHelperProtocol::Request&, const Bytes&, std::int64_t) {
    return false;
}

}  // namespace quiverleaf
