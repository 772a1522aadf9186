// JPEG files, decoded by the system's imaging component (WIC) and converted to 32-bit BGR.
#include <windows.h>
#include <wincodec.h>

#include "com_ptr.h"
#include "image_formats.h"

namespace quarn {
namespace {

// CLSID_WICImagingFactory and IID_IWICImagingFactory, of the component's first version.
constexpr GUID kImagingFactory = {
    0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
constexpr GUID kImagingFactoryInterface = {
    0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};
// A JPEG codes each block of 8 x 8 pixels in at least two bits (a DC difference and an end of
// block of one-bit codes): the fewest bytes that can stand for `pixels`.
constexpr std::uint64_t kPixelsPerByte = 8 * 8 * 8 / 2;

bool CopyFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, std::size_t size,
               Image& image) {
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height))) return false;
  std::uint64_t pixels = std::uint64_t{width} * height;
  if (!StartImage(image, width, height, (pixels + kPixelsPerByte - 1) / kPixelsPerByte, size))
    return false;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.Receive())) ||
      FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return false;
  UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height,
                                   reinterpret_cast<BYTE*>(image.pixels.data()))))
    return false;
  for (std::uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
  return true;
}

}  // namespace

bool IsJpeg(const Bytes& file) {
  return file.Has(0, 3) && file.data[0] == 0xFF && file.data[1] == 0xD8 && file.data[2] == 0xFF;
}

bool DecodeJpeg(const Bytes& file, Image& image) {
  if (file.size > MAXDWORD) return false;
  ComSession com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(CoCreateInstance(kImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              kImagingFactoryInterface, factory.ReceiveVoid())) ||
      FAILED(factory->CreateStream(stream.Receive())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.data),
                                          static_cast<DWORD>(file.size))) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.Receive())) ||
      FAILED(decoder->GetFrame(0, frame.Receive())))
    return false;
  return CopyFrame(factory.Get(), frame.Get(), file.size, image);
}

}  // namespace quarn
