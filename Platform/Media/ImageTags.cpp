#include "Platform/Media/ImageTags.h"

#include "Platform/Media/HeifPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <array>
#include <memory>

namespace ImageTags {

namespace {

// Detection runs on a copy at most this long on its longer side; statistics on
// a smaller one. Both keep the cost per image bounded whatever its size.
constexpr int kDetectSide = 1024;
constexpr int kStatsSide = 256;

const char* const kCascadeFolders[] = {
    "/usr/share/opencv4/haarcascades",
    "/usr/share/opencv/haarcascades",
};

// A cascade per thread: a classifier object is not meant for concurrent use,
// and loading one takes a few milliseconds, so each worker keeps its own.
struct Cascades {
    cv::CascadeClassifier face;
    cv::CascadeClassifier body;
    cv::CascadeClassifier upperBody;
    cv::CascadeClassifier catFace;
};

Cascades& threadCascades()
{
    thread_local std::unique_ptr<Cascades> c;
    if (!c) {
        c = std::make_unique<Cascades>();
        const QString folder = cascadeFolder();
        if (!folder.isEmpty()) {
            const auto load = [&](cv::CascadeClassifier& cc, const char* file) {
                try {
                    cc.load((folder + QLatin1Char('/') + QLatin1String(file)).toStdString());
                } catch (const cv::Exception&) {
                }
            };
            load(c->face, "haarcascade_frontalface_alt2.xml");
            load(c->body, "haarcascade_fullbody.xml");
            load(c->upperBody, "haarcascade_upperbody.xml");
            load(c->catFace, "haarcascade_frontalcatface_extended.xml");
        }
    }
    return *c;
}

// Each detection with the number of neighbouring hits that support it, as a
// confidence: eight or more agreeing windows count as certain.
std::vector<double> detect(cv::CascadeClassifier& cc, const cv::Mat& gray, int minNeighbors, double minFraction)
{
    std::vector<double> out;
    if (cc.empty())
        return out;
    std::vector<cv::Rect> found;
    std::vector<int> support;
    const int minSide = std::max(24, int(std::min(gray.cols, gray.rows) * minFraction));
    try {
        cc.detectMultiScale(gray, found, support, 1.1, minNeighbors, 0, cv::Size(minSide, minSide));
    } catch (const cv::Exception&) {
        return out;
    }
    for (size_t i = 0; i < found.size(); ++i)
        out.push_back(std::min(1.0, double(i < support.size() ? support[i] : minNeighbors) / 8.0));
    return out;
}

cv::Mat toMat(const QImage& rgb) // rgb is Format_RGB888
{
    return cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
}

QImage scaledTo(const QImage& img, int side)
{
    if (std::max(img.width(), img.height()) <= side)
        return img;
    return img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

struct NamedHue {
    const char* name;
    int from; // OpenCV hue, 0..179
    int to;
};
// Hue bands of the colour names, on OpenCV's half-degree hue scale.
constexpr std::array<NamedHue, 8> kHues = {{{"red", 0, 8},
                                            {"orange", 9, 19},
                                            {"yellow", 20, 33},
                                            {"green", 34, 84},
                                            {"blue", 85, 129},
                                            {"purple", 130, 149},
                                            {"pink", 150, 169},
                                            {"red", 170, 179}}};

void classify(const QImage& small, Findings& f)
{
    const cv::Mat rgb = toMat(small);
    cv::Mat gray;
    cv::Mat hsv;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    const double total = double(gray.total());
    if (total <= 0)
        return;

    cv::Scalar mean;
    cv::Scalar dev;
    cv::meanStdDev(gray, mean, dev);
    const bool flat = dev[0] < 4.0;

    int light = 0;
    int dark = 0;
    double satSum = 0;
    int white = 0;
    int black = 0;
    std::array<int, kHues.size()> hueCounts{};
    QHash<quint32, int> colours; // 5 bits per channel
    for (int y = 0; y < hsv.rows; ++y) {
        const uchar* g = gray.ptr<uchar>(y);
        const cv::Vec3b* h = hsv.ptr<cv::Vec3b>(y);
        const cv::Vec3b* c = rgb.ptr<cv::Vec3b>(y);
        for (int x = 0; x < hsv.cols; ++x) {
            light += g[x] > 200;
            dark += g[x] < 80;
            const int hue = h[x][0];
            const int sat = h[x][1];
            const int val = h[x][2];
            satSum += sat;
            if (sat < 40 && val > 200)
                ++white;
            else if (val < 50)
                ++black;
            else if (sat > 60 && val > 50) {
                for (size_t i = 0; i < kHues.size(); ++i)
                    if (hue >= kHues[i].from && hue <= kHues[i].to) {
                        ++hueCounts[i];
                        break;
                    }
            }
            ++colours[(quint32(c[x][0] >> 3) << 10) | (quint32(c[x][1] >> 3) << 5) | quint32(c[x][2] >> 3)];
        }
    }
    const double lightFrac = light / total;
    const double darkFrac = dark / total;
    const double meanSat = satSum / total;

    if (!flat) {
        QList<int> counts = colours.values();
        std::sort(counts.begin(), counts.end(), std::greater<int>());
        double topFrac = 0;
        for (int i = 0; i < std::min<qsizetype>(8, counts.size()); ++i)
            topFrac += counts[i] / total;
        if (lightFrac > 0.6 && darkFrac >= 0.01 && darkFrac <= 0.35 && meanSat < 40)
            f.classifications.push_back({QStringLiteral("document"), std::min(0.95, lightFrac), true});
        else if (topFrac > 0.6)
            f.classifications.push_back({QStringLiteral("screenshot"), std::min(0.9, topFrac), true});
        else
            f.classifications.push_back({QStringLiteral("photo"), std::min(0.9, 1.0 - topFrac), true});
    }

    // Dominant colour: the named band (or white, black) covering most pixels.
    QHash<QString, int> named;
    for (size_t i = 0; i < kHues.size(); ++i)
        named[QLatin1String(kHues[i].name)] += hueCounts[i];
    named[QStringLiteral("white")] += white;
    named[QStringLiteral("black")] += black;
    QString best;
    int bestCount = 0;
    for (const char* name : {"red", "orange", "yellow", "green", "blue", "purple", "pink", "white", "black"}) {
        const int n = named.value(QLatin1String(name));
        if (n > bestCount) {
            best = QLatin1String(name);
            bestCount = n;
        }
    }
    const double share = bestCount / total;
    if (!best.isEmpty() && share >= 0.3)
        f.classifications.push_back({best, std::min(0.95, share), share >= 0.5});
}

} // namespace

QString cascadeFolder()
{
    for (const char* folder : kCascadeFolders)
        if (QFileInfo::exists(QString::fromLatin1(folder) + QStringLiteral("/haarcascade_frontalface_alt2.xml")))
            return QString::fromLatin1(folder);
    return {};
}

Findings analyse(const QImage& image)
{
    Findings f;
    if (image.isNull() || image.width() < 2 || image.height() < 2)
        return f;
    f.decoded = true;
    const QImage rgb = scaledTo(image, kDetectSide).convertToFormat(QImage::Format_RGB888);
    classify(scaledTo(rgb, kStatsSide), f);

    cv::Mat gray;
    cv::cvtColor(toMat(rgb), gray, cv::COLOR_RGB2GRAY);
    cv::equalizeHist(gray, gray);
    Cascades& c = threadCascades();
    f.faces = int(detect(c.face, gray, 5, 0.05).size());
    std::vector<double> bodies = detect(c.body, gray, 4, 0.15);
    if (bodies.empty())
        bodies = detect(c.upperBody, gray, 4, 0.15);
    f.humans = bodies;
    for (double conf : detect(c.catFace, gray, 4, 0.05))
        f.animals.push_back({QStringLiteral("Cat"), conf, conf >= 0.5});
    return f;
}

Findings analyse(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileBytes)
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(false); // pixels as stored
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kDetectSide)
        reader.setScaledSize(size.scaled(kDetectSide, kDetectSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return analyse(image.isNull() ? HeifPicture::read(path) : image);
}

} // namespace ImageTags
