// CheckFeatureSupport: what a device answers, from its adapter's set-up (D3D12Test.h).
#include "Internal.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
// Answers device feature queries by filling the caller's struct, and keeps one process-wide table
// of multisample quality levels. AnswerFeature picks the struct type from the feature, lets As
// check the buffer against it, then copies a part of the adapter set-up or works the answer out.
// The D3D12Test setters change the table and MultisampleQualityLevels reads it, all under the
// table's lock. StorageSizeFor asks the same function, so an override changes which textures get
// storage as well as what the query reports.
struct QualityEntry
{
    DXGI_FORMAT format;
    UINT count;
    UINT levels;
};
struct QualityTable
{
    std::mutex lock;
    std::vector<QualityEntry> entries; // overrides of the default answer
    bool multisampled = false;         // the default answers levels above one sample
};
// Built on the first call, so a setter may run before this file's other statics would be ready.
QualityTable& GetQualityTable()
{
    static QualityTable table;
    return table;
}
} // namespace

// Replaces an entry in place, so each format and count pair has at most one and the lookup can
// stop at its first match.
void D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT levels)
{
    QualityTable& table = GetQualityTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (QualityEntry& entry : table.entries)
    {
        if (entry.format == format && entry.count == sampleCount)
        {
            entry.levels = levels;
            return;
        }
    }
    table.entries.push_back({format, sampleCount, levels});
}

// Drops the overrides only: the switch set by AnswerMultisampleLevels keeps its value.
void D3D12Test::ResetMultisampleQualityLevels()
{
    QualityTable& table = GetQualityTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.entries.clear();
}

void D3D12Test::AnswerMultisampleLevels(bool answer)
{
    QualityTable& table = GetQualityTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.multisampled = answer;
}

namespace D3D12Internal
{
UINT MultisampleQualityLevels(DXGI_FORMAT format, UINT count)
{
    bool multisampled = false;
    {
        QualityTable& table = GetQualityTable();
        std::lock_guard<std::mutex> guard(table.lock);
        for (const QualityEntry& entry : table.entries)
        {
            // An override wins over every default below, even for a format without a layout or a
            // count of 3; a stored 0 makes the pair unsupported.
            if (entry.format == format && entry.count == count)
                return entry.levels;
        }
        // Copied out while the lock is held, since the default is worked out after its release.
        multisampled = table.multisampled;
    }
    // By default every format with a texel layout has one level at one sample and none above:
    // the raster path draws single-sampled targets only, so answering more would let callers
    // make targets nothing can draw into (tests that need multisampled resources set levels).
    uint32_t bytes, bw, bh;
    const bool known = DXGIFormatElement(format, bytes, bw, bh);
    if (count == 1)
        return known ? 1 : 0;
    // With the switch on, a known unblocked format has one level at 4 samples and none at 3 or 16.
    // The known test comes before bw, which is read only after a successful lookup.
    return multisampled && known && bw == 1 && (count == 2 || count == 4 || count == 8) ? 1 : 0;
}

namespace
{
// The size must match exactly; null or any other size gives nullptr, which sends the caller's case
// on to E_INVALIDARG.
template <class T> T* As(void* data, UINT size)
{
    return data && size == sizeof(T) ? static_cast<T*>(data) : nullptr;
}

// DXGI format codes by kind, for the format-support answer.
constexpr uint8_t kTypelessFormats[] = {1,  5,  9,  15, 19, 23, 27, 33, 39, 44, 48,
                                        53, 60, 70, 73, 76, 79, 82, 90, 92, 94, 97};
// FormatSupport lets these be loaded and rendered to, but not sampled.
constexpr uint8_t kIntegerFormats[] = {3,  4,  7,  8,  12, 14, 17, 18, 21, 22, 25, 30, 32,
                                       36, 38, 42, 43, 46, 47, 50, 52, 57, 59, 62, 64};

bool IsOneOf(const uint8_t* list, size_t count, uint32_t format)
{
    return std::find(list, list + count, format) != list + count;
}

UINT FormatSupport(DXGI_FORMAT format)
{
    uint32_t bytes, blockWidth, blockHeight;
    const uint32_t code = uint32_t(format);
    if (!DXGIFormatElement(format, bytes, blockWidth, blockHeight))
        return 0;
    // The lists hold single bytes, so sizeof is also their element count. This test comes before
    // the depth one: typeless code 39 answers TEXTURE2D alone.
    if (IsOneOf(kTypelessFormats, sizeof(kTypelessFormats), code))
        return D3D12_FORMAT_SUPPORT1_TEXTURE2D;
    // Code 20 is a depth format that DXGIFormatIsDepth does not list.
    if (DXGIFormatIsDepth(format) || code == 20)
        return D3D12_FORMAT_SUPPORT1_TEXTURE2D | D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL;
    const UINT loads = D3D12_FORMAT_SUPPORT1_TEXTURE2D | D3D12_FORMAT_SUPPORT1_SHADER_LOAD;
    if (blockWidth > 1)
        return loads | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE;
    if (IsOneOf(kIntegerFormats, sizeof(kIntegerFormats), code))
        return loads | D3D12_FORMAT_SUPPORT1_RENDER_TARGET;
    return loads | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE | D3D12_FORMAT_SUPPORT1_RENDER_TARGET;
}
} // namespace

HRESULT AnswerFeature(const D3D12Test::AdapterSetup& setup, D3D12_FEATURE feature, void* data, UINT size)
{
    // Bit n of the mask makes feature n fail, so 0x80 fails feature 7. The bound keeps the shift
    // within 32 bits; higher features cannot be failed this way.
    if (uint32_t(feature) < 32 && (setup.failingQueries & (1u << uint32_t(feature))))
        return E_INVALIDARG;
    switch (feature)
    {
    case D3D12_FEATURE_D3D12_OPTIONS:
        if (auto* out = As<D3D12_FEATURE_DATA_D3D12_OPTIONS>(data, size))
        {
            *out = setup.options;
            return S_OK;
        }
        break;
    case D3D12_FEATURE_ARCHITECTURE:
        if (auto* out = As<D3D12_FEATURE_DATA_ARCHITECTURE>(data, size))
        {
            if (out->NodeIndex >= setup.nodeCount)
                return E_INVALIDARG;
            // NodeIndex is the caller's input and the struct copy overwrites it, so it is kept and
            // put back.
            UINT node = out->NodeIndex;
            *out = setup.architecture;
            out->NodeIndex = node;
            return S_OK;
        }
        break;
    case D3D12_FEATURE_FEATURE_LEVELS:
        if (auto* out = As<D3D12_FEATURE_DATA_FEATURE_LEVELS>(data, size))
        {
            if (out->NumFeatureLevels == 0 || !out->pFeatureLevelsRequested)
                return E_INVALIDARG;
            D3D_FEATURE_LEVEL best{};
            bool found = false;
            for (UINT i = 0; i < out->NumFeatureLevels; ++i)
            {
                D3D_FEATURE_LEVEL level = out->pFeatureLevelsRequested[i];
                // The request may be in any order: 11_0, 12_1, 12_0 against a maximum of 12_0
                // gives 12_0.
                if (level <= setup.maxFeatureLevel && (!found || level > best))
                {
                    best = level;
                    found = true;
                }
            }
            // Every requested level was above the maximum; the output field stays as the caller
            // left it.
            if (!found)
                return DXGI_ERROR_UNSUPPORTED;
            out->MaxSupportedFeatureLevel = best;
            return S_OK;
        }
        break;
    case D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS:
        if (auto* levels = As<D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS>(data, size))
        {
            // Zero levels is still a successful answer, so callers must read the count and not
            // just the result.
            levels->NumQualityLevels = MultisampleQualityLevels(levels->Format, levels->SampleCount);
            return S_OK;
        }
        break;
    case D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT:
        if (auto* out = As<D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT>(data, size))
        {
            *out = setup.virtualAddress;
            return S_OK;
        }
        break;
    case D3D12_FEATURE_SHADER_MODEL:
        if (auto* out = As<D3D12_FEATURE_DATA_SHADER_MODEL>(data, size))
        {
            // The answer is the lower of what is asked and what the device has; asking
            // below 5.1 is refused, as D3D12 does.
            if (out->HighestShaderModel < D3D_SHADER_MODEL_5_1)
                return E_INVALIDARG;
            // Asking 6.6 of a 6.0 set-up gives 6.0, while asking 5.1 stays 5.1.
            if (out->HighestShaderModel > setup.highestShaderModel)
                out->HighestShaderModel = setup.highestShaderModel;
            return S_OK;
        }
        break;
    case D3D12_FEATURE_D3D12_OPTIONS1:
        if (auto* out = As<D3D12_FEATURE_DATA_D3D12_OPTIONS1>(data, size))
        {
            *out = setup.options1;
            return S_OK;
        }
        break;
    case D3D12_FEATURE_FORMAT_SUPPORT:
        if (auto* out = As<D3D12_FEATURE_DATA_FORMAT_SUPPORT>(data, size))
        {
            // A format without a layout succeeds with no support bits.
            out->Support1 = FormatSupport(out->Format);
            out->Support2 = 0;
            return S_OK;
        }
        break;
    case D3D12_FEATURE_ROOT_SIGNATURE:
        if (auto* out = As<D3D12_FEATURE_DATA_ROOT_SIGNATURE>(data, size))
        {
            // The range is checked before the lowering below, so an unknown version is refused,
            // not reduced to a known one.
            if (out->HighestVersion < D3D_ROOT_SIGNATURE_VERSION_1_0 ||
                out->HighestVersion > D3D_ROOT_SIGNATURE_VERSION_1_1)
                return E_INVALIDARG;
            if (out->HighestVersion > setup.highestRootSignature)
                out->HighestVersion = setup.highestRootSignature;
            return S_OK;
        }
        break;
    }
    // Reached by features without a case and by a null or wrongly sized buffer.
    return E_INVALIDARG;
}
} // namespace D3D12Internal
