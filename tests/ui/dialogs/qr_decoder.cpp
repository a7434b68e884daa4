#include "qr_decoder.h"

#include <opencv2/wechat_qrcode.hpp>

std::string decode_qr_code(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat mat(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                      size_t(grey.bytesPerLine()));
    // Without its optional neural network files the detector uses classic detection.
    cv::wechat_qrcode::WeChatQRCode detector;
    const std::vector<std::string> texts = detector.detectAndDecode(mat.clone());
    return texts.size() == 1 ? texts.front() : std::string();
}
