#pragma once

// The canvas layer's classes, for headers that only pass them around.
namespace glimra::gfx {
class Bitmap;
class Canvas;
class FontManager;
class Image;
class Matrix;
class Paint;
class Path;
class ScaledFont;
class Shader;
class TextBlob;
class TextBlobBuilder;
class Typeface;
struct FontMetrics;
struct FontStyle;
struct PointF;
struct RectF;
}
