#pragma once
// The renderer over the software device (Sdk/D3D12): start-up and shut-down, resources
// behind small integer handles, frame submission, screen modes, present and the frame step.
// Tests make the device fail through D3D12Test or AUREVANT_TEST_FAIL (e.g. "d3d12-swapchain"
// refuses every start-up, "d3d12-present" every present).
#include <cstdint>
#include <vector>

namespace Texture
{
struct ImageDesc;
}

namespace Platform
{
class MemoryBuffer;
}

namespace Graphics
{
struct DrawState;
struct CommandStreamNodeDesc;
class CommandStreamNode;

using TextureHandle = uint16_t;     // 0: none
using DepthTargetHandle = uint16_t; // 0: none

// Mip count 0 is the full chain down to 1x1; array size 0 counts as 1; sample count 0 is one
// sample and kHighestSupported the highest the device has for the format (quality likewise).
struct RenderTextureDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipCount = 1;
    uint32_t arraySize = 1;
    uint32_t samples = 1;
    uint32_t quality = 0;
    uint32_t format = 28;
};

// Array sizes and sample counts below 2 mean 1; the quality counts only with several samples.
struct DepthTargetDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t arraySize = 1;
    uint32_t samples = 1;
    uint32_t quality = 0;
    uint32_t format = 45;
};

constexpr uint32_t kHighestSupported = 0xFFFFFFFF;

// A texture the resource manager makes empty, with an upload space per frame (movie frames,
// small lookup textures): one mip, one sample, array size 1.
struct TextureResourceDesc
{
    uint32_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 1;
    uint32_t dimension = 0; // 0 2-D, 1 3-D, 2 cube
    uint32_t format = 28;
    // Upload slices; fewer than Renderer::kUploadSliceFrames count as that many. More let a
    // producer write frames ahead through MapDynamicTextureSlice.
    uint32_t uploadSlices = 0;
};

// A view of part of another texture: slices and mips (mip count 0: all from the first on).
struct TextureViewDesc
{
    uint32_t firstSlice = 0;
    uint32_t sliceCount = 1;
    uint32_t firstMip = 0;
    uint32_t mipCount = 0;
    uint32_t flags = 0; // bit 0: cube faces as plain slices
};

// The device's capability record; the adapter's description text comes first.
struct DeviceCapabilities
{
    char description[128] = {};
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t gpuNodeCount = 0;
};

// A buffer handle's record. Index buffers: format (42 for 32-bit indices, 57 for 16-bit), byte
// size, 32-bit flag. Vertex buffers: stride, byte size, vertex format. Constant sets: word 1 is
// the byte size asked for, type their type.
struct BufferRecord
{
    uint32_t words[3];
    uint32_t usage;
    uint8_t flags;
    uint8_t type;
};

// What the renderer keeps of a texture made from an image.
struct TextureRecord
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t byteSize = 0; // level 0 of every face
    uint32_t format = 0;
    uint32_t mipCount = 0;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    uint32_t arrayLayers = 1;
    uint8_t writable = 0;         // render textures and textures over depth targets
    bool unorderedAccess = false; // the resource allows unordered access
};

// The shader sets the UI and the font layer draw with, found by name: "FontShader" 69,
// "MenuShader" 73, "UILineShader" 74, "GridShader" 72. Each is constructed once, on the first
// Find, and shared; clearing the resource lists forgets them, so the next Find makes them again
// (instance 0 when the instance list is full).
struct ShaderSet
{
    const char* name;
    uint16_t package;
    uint16_t instance;
    // Null for a name that is not a shader set.
    static const ShaderSet* Find(const char* name);
};

// One display mode of Renderer::EnumerateDisplayModes. refreshRate is whole hertz (0 when the
// output gives no denominator); scaling 0 unspecified, 1 stretched, 2 centred.
struct DisplayModeInfo
{
    uint32_t width;
    uint32_t height;
    uint32_t refreshRate;
    uint32_t scaling;
    uint32_t outputIndex;
    uint32_t reserved;
    uint32_t refreshNumerator;
    uint32_t refreshDenominator;
};

struct SubmissionConfiguration
{
    int32_t mode = 0; // 0 default, 1 no command lists, 2 command lists, 3 split, 4 aggregate, 5 hybrid
    bool fencedFrames = false;
    bool asyncCompute = false;
    bool multiGpuSplitScreen = false;
    bool fourth = false;
    uint32_t extra[2] = {};
};

class Renderer
{
public:
    // The start in reverse; the live-object report goes to the device's messages.
    static void Shutdown();
    // Frames stepped since start-up.
    static uint32_t GetFrameCounter();
    // The open adapter's description and ids and the device's node count (zeros without one).
    static const DeviceCapabilities& GetCapabilities();

    // ---- Start-up parameters (the application's defaults) and the frame.
    struct StartupParams
    {
        struct AdapterChoice
        {
            int32_t adapterIndex[2] = {0, -1};
            uint32_t nodeCount[2] = {1, 1};
        };
        AdapterChoice adapterSelection;
        uint64_t window = 0;
        uint32_t width = 1280;
        uint32_t height = 1024;
        uint32_t msaaSampleCount = 1;
        uint32_t refreshRate = 60;
        uint8_t windowed = 0;
        uint8_t vsync = 1;
        uint32_t depthFormat = 45;
        uint32_t backBufferFormat = 28; // 1001 and 1002 (older 8-bit formats) start in 28
        uint32_t threadMode = 0;
        uint8_t forceDebugLayer = 0;
        uint8_t allowRootSignature11 = 1;
        uint8_t asyncCompute = 0;
    };
    // 0 on success; 1 when the adapter, device or resources cannot be made; otherwise the
    // screen-mode step's code.
    static int32_t Startup(const StartupParams& params);
    // Once per frame after every set is submitted: records the submitted sets (by the thread
    // mode) and executes them on the queues, under the resource-table lock.
    static void SubmitFrame();
    // Once per frame after present: paces against the GPU, takes the next frame slot, recycles
    // per-frame memory and handles, resets the streams that took part.
    static void IncFrame();
    static void WaitForGPUIdle();
    struct FrameStats
    {
        float submissionMs = 0.0f; // the last frame step's pacing time
        float reserved[7] = {};
    };
    static void GetFrameStats(FrameStats& stats);
    static void SetVideoMemoryInfo(uint64_t localUsage, uint64_t localBudget, uint64_t nonLocalUsage,
                                   uint64_t nonLocalBudget);
    static void GetVideoMemoryInfo(uint64_t figures[4]);
    // The frame slot (the swap chain's back-buffer index).
    static uint32_t GetFrameSlot();
    // The frame command log of the current submission list, to "Renderer.log".
    static void LogFrame(uint32_t frame);
    static void LogCurrentFrame();
    // Groups the current submission list by set name: fills at most capacity names and counts,
    // returns the number of distinct names (which may exceed capacity).
    static uint32_t CountSubmittedSetNames(const char** names, uint32_t* counts, uint32_t capacity);

    // Render textures, depth targets and views are resources of the resource manager at their
    // handle; creation fails (0) while it is not running.
    static TextureHandle CreateRenderTexture(const RenderTextureDesc& description, const char* name, uint32_t flags);
    // cubeCount cubes (0 counts as 1) of faceSize squares, one sample; 6 layers per cube.
    static TextureHandle CreateRenderTextureCube(uint32_t faceSize, uint32_t mipCount, uint32_t format,
                                                 const char* name, uint32_t cubeCount, uint32_t flags);
    static DepthTargetHandle CreateDepthTarget(const DepthTargetDesc& description, uint32_t flags);
    // Replace the resource behind a live render texture (not a view) or depth target; the handle
    // stays. False, with the old resource kept, when refused. Views and depth textures made
    // earlier follow to the new resource (refused when a view's range no longer fits).
    static bool RecreateRenderTexture(TextureHandle texture, const RenderTextureDesc& description, const char* name,
                                      uint32_t flags);
    static bool RecreateDepthTarget(DepthTargetHandle buffer, const DepthTargetDesc& description, uint32_t flags);
    // 0 when the buffer does not exist.
    static TextureHandle CreateTextureFromDepthTarget(DepthTargetHandle buffer, const char* name);
    // Points a live texture handle (not a built-in one, nor one that others view) at a depth
    // target; false when refused.
    static bool RetargetTextureToDepthTarget(TextureHandle texture, DepthTargetHandle buffer, const char* name);
    // 0 (the handle given back) when the resource manager cannot make it.
    static TextureHandle CreateTextureFromDesc(const TextureResourceDesc& description);
    static bool RecreateTextureFromDesc(TextureHandle texture, const TextureResourceDesc& description);
    // This frame's upload space of a texture made from a description, its row pitch and byte
    // size, with the image description set over it (format, kind, size, one mip). Null, with
    // "Not a dynamic texture" and an image description without pixels, for other textures.
    static uint8_t* MapDynamicTexture(TextureHandle texture, uint64_t& rowPitch, uint64_t& byteSize,
                                      Texture::ImageDesc& image);
    // Queues the copy of this frame's upload space into the texture (done at the frame end).
    static void UnmapDynamicTexture(TextureHandle texture);
    // Frames an upload slice stays in use once its copy is queued: a slice queued at frame
    // counter f may be written again from f + kUploadSliceFrames on.
    static constexpr uint32_t kUploadSliceFrames = 3;
    // Upload slice `slice` of a texture made from a description, picked by the caller instead
    // of by the frame (a producer on another thread may fill it ahead of the frame that shows
    // it): its row pitch and byte size; the pointer stays good while the texture lives. Null
    // past the texture's slices or for other textures. The caller keeps to the rule above.
    static uint8_t* MapDynamicTextureSlice(TextureHandle texture, uint32_t slice, uint64_t& rowPitch,
                                           uint64_t& byteSize);
    // Queues the copy of that slice into the texture (done at the frame end).
    static void UploadDynamicTextureSlice(TextureHandle texture, uint32_t slice);
    // Texture handles bound as buffers: usage 0-4 of the resource manager; usage 3 also gets an
    // unordered-access view. 0 when refused (no elements, too large, no storage).
    static TextureHandle CreateStructuredBuffer(uint32_t usage, uint32_t stride, uint32_t count, const void* data,
                                                uint32_t flags);
    static TextureHandle CreateTypedBuffer(uint32_t usage, uint32_t format, uint32_t count, const void* data,
                                           uint32_t flags);
    static bool RecreateStructuredBuffer(TextureHandle texture, uint32_t usage, uint32_t stride, uint32_t count,
                                         const void* data, uint32_t flags);
    // The vertex buffer's storage read as a typed buffer of the format (elements = bytes /
    // bytes per pixel); 0 when the vertex buffer has no device storage.
    static TextureHandle CreateVertexBufferTexture(uint32_t vertexBuffer, uint32_t format, uint32_t unused);
    // A fresh version of a buffer texture for writing, its views moved; null otherwise.
    static uint8_t* MapBufferTexture(TextureHandle texture);
    // A texture sharing the source's resource, its record narrowed to the chosen slices and
    // mips; 0 when the source is no render texture or the range lies outside it.
    static TextureHandle CreateTextureView(TextureHandle source, const TextureViewDesc& view);
    static void ReleaseTexture(TextureHandle texture);
    static void ReleaseDepthTarget(DepthTargetHandle buffer);
    // Handles alive (textures, views and depth targets; the back buffer not counted).
    static uint32_t GetLiveHandleCount();

    // Runs the generated start-up over the folder's package; false, with a line in
    // "Renderer.log", when it is missing or not usable.
    static bool LoadShaderPackage(const char* folder);
    // Builds everything the package describes (the vertex formats are registered) and creates
    // its global constant sets into globals (when given; ids the package lacks are 0). On
    // success the renderer owns the bytes (allocated with new[]) and the global sets, and
    // releases both with the next package or at shut-down; on failure nothing is created and
    // the bytes stay the caller's.
    static bool UseShaderPackage(void* bytes, uint64_t size, uint16_t* globals, uint32_t globalCount);

    // Copies every mip (and cube face) of a resource-manager texture into CPU memory: image
    // describes it over memory reserved in buffer. Waits for the GPU. False for handle 0, 3-D
    // and buffer textures, and when memory, the read-back buffer or the map fails.
    static bool ReadbackTexture(Texture::ImageDesc& image, Platform::MemoryBuffer& buffer, TextureHandle texture);

    static SubmissionConfiguration GetSubmissionConfiguration();
    static void SetSubmissionConfiguration(const SubmissionConfiguration& configuration);
    // Writes the resource report: each resource list's live, pending and free handles, to
    // "Graphics_Resources.log" in the log folder.
    static void RequestResourceReport();

    // Memory nodes, state blocks and package instances take their handles from the renderer's
    // resource lists (Graphics/ResourceList.h).
    // Null when the node list refuses a slot.
    static CommandStreamNode* CreateCommandStreamNode(const CommandStreamNodeDesc& desc);
    // The references left; 0 for null. The node is deleted at the frame end after its last release.
    static uint32_t ReleaseCommandStreamNode(CommandStreamNode* node);
    static CommandStreamNode* GetCommandStreamNode(uint16_t slot);
    // 0 when the list is full.
    static uint32_t CreateStateBlock(const DrawState& state);
    static bool CopyStateBlock(uint32_t state, DrawState& out);
    static void ReleaseStateBlock(uint32_t state);
    // True when the block's package is the instance's, the method is one of that package's,
    // the vertex buffer it names (if any) has a registered format and no texture it lists is
    // past the texture list's high-water mark.
    static bool ValidateStateBlock(uint32_t state, uint16_t instance, uint16_t method);
    // Waits for the GPU and runs three frame ends of every resource list under the resource
    // lock, so that every released slot is free again.
    static void FlushResources();
    // At most four mutable constant sets; more are refused with handle 0.
    static uint16_t CreateShaderPackageInstance(const uint16_t* constantSets, uint32_t count, uint32_t package);
    static uint16_t CreateComputePackageInstance(const uint16_t* constantSets, uint32_t count, uint32_t package);
    // The references left. The last release of a shader package instance also releases the
    // constant sets it was made with; a compute package instance leaves them alone.
    static uint32_t ReleaseShaderPackageInstance(uint16_t instance);
    // One more reference of a live instance: the new count, 0 for 0 or a handle that is not live.
    static uint32_t AddRefShaderPackageInstance(uint16_t instance);
    // The package of a live instance and its constant sets (at most 4 written); false for 0 or a
    // handle never made.
    static bool GetShaderPackageInstanceInfo(uint16_t instance, uint32_t& package, uint16_t sets[4], uint32_t& count);
    static uint32_t ReleaseComputePackageInstance(uint16_t instance);
    // 32-bit FNV-1a of the name's bytes, case included; "" (and null) give 0x811c9dc5.
    static uint32_t HashName(const char* name);

    // ---- Display modes and MSAA. Sample counts are 1, 2, 4 or 8 (-1 asks for the highest the
    // format has, 0 counts as 1); quality levels run from 0 to the device's count minus 1 (-1
    // asks for the highest). Formats 0 and 1000 cannot be validated.
    // Every mode of format 28 of every output of slot 0's adapter: writes at most capacity
    // entries (modes may be null) and returns the number of modes, which may exceed capacity.
    static uint32_t EnumerateDisplayModes(DisplayModeInfo* modes, uint32_t capacity);
    // 0 without a device.
    static uint32_t GetMSAAQualityLevels(uint32_t format, uint32_t sampleCount);
    static uint32_t GetMaxMSAASampleCount(uint32_t format);
    static bool IsValidMSAASampleCount(uint32_t format, int32_t sampleCount);
    static bool IsValidMSAAQualityLevel(uint32_t format, int32_t sampleCount, int32_t qualityLevel);
    // Resolve -1 (and a count of 0) in place; false when the value is not valid.
    static bool ValidateMSAASampleCount(uint32_t format, int32_t& sampleCount);
    static bool ValidateMSAAQualityLevel(uint32_t format, int32_t sampleCount, int32_t& qualityLevel);
    // Checks a screen mode without changing anything: 0 valid, 1 an argument is null, 2 no
    // device, 4 invalid (no fitting output for fullscreen, a size of 0 or past 16384, an MSAA
    // count or quality the back-buffer format lacks).
    static int32_t CheckScreenMode(const uint32_t* width, const uint32_t* height, const int32_t* sampleCount,
                                   const int32_t* qualityLevel, const uint32_t* refreshRate, bool fullScreen,
                                   uint64_t window);

    // ---- The swap chain and present (SwapChain.cpp, Present.cpp, ScreenModes.cpp).
    // Applies a mode: creates the three-buffer flip swap chain, or resizes its target and
    // buffers and switches fullscreen. 0 done; 1 an argument is null, no factory, or the swap
    // chain or the window association failed; 4 no fitting fullscreen mode.
    static int32_t SetScreenMode(uint32_t* width, uint32_t* height, int32_t* sampleCount, int32_t* qualityLevel,
                                 uint32_t* refreshRate, bool fullScreen, uint64_t window);
    // The window's client area changed; 0 for either side resizes to the last mode's size.
    static void ViewResized(uint32_t width, uint32_t height);
    // Fullscreen is left while the application is inactive and re-entered when it comes back.
    static void OnAppActivated();
    static void OnAppDeactivated();
    // Until a resize succeeds the back-buffer handle names no resource and draws into it are
    // skipped.
    static bool ResizeDXGIBuffers(uint32_t width, uint32_t height);
    // The back buffer to the present state, shown (sync interval 1 with vsync; tearing in a
    // window without vsync), the next buffer at the back-buffer handle. False when DXGI
    // refused the present.
    static bool Present();
    // One handle for the current back buffer, whichever it is (0 without a swap chain).
    static TextureHandle GetBackBuffer();
    static uint32_t GetBackBufferWidth();
    static uint32_t GetBackBufferHeight();
    // Each pointer may be null: the back buffer's format and sample count, and the depth
    // format start-up chose.
    static void GetBackBufferInfo(uint32_t* format, uint32_t* sampleCount, uint32_t* depthFormat);
    static bool GetFullscreenFlag();
    // The next present uses the new value.
    static void SetVSync(bool vsync);
    static bool GetVSync();

    // The device's node count (0 without a device), unless a test set one.
    static uint32_t GetNodeCount();
    struct OutputTest
    {
        // -1 goes back to the device's count.
        static void SetNodeCount(int32_t count);
    };

    // ---- Textures made from images. A texture slot holding the image's format, size, mip count
    // and a copy of level 0 (every slice and face); while the renderer runs the image also gets its
    // device resource, uploaded at the frame end. 0 when the image has no pixels, no handle is
    // left or no resource could be made. Released by ReleaseTexture.
    static TextureHandle CreateTextureFromImage(const Texture::ImageDesc& image, const char* name);
    // arraySize descriptions of one shape (one per slice) one after another; 0 counts as 1.
    static TextureHandle CreateTextureArrayFromImage(const Texture::ImageDesc& image, uint32_t arraySize,
                                                     const char* name);
    // Replaces the resource behind a built-in handle (0-9) or a live handle of the texture list
    // with the image's, uploaded: arraySize descriptions (one per slice) one after another.
    // False while the resource manager is not running, or for another handle or an empty image.
    static bool RecreateTextureFromImage(TextureHandle texture, const Texture::ImageDesc& image, uint32_t arraySize,
                                         const char* name);
    // Start-up: empty handle tables with the built-in objects' handles reserved, then the
    // built-in textures at handles 0-9; false when one of them cannot be made.
    static bool InitResourceTables();
    // False for a handle that is no texture.
    static bool GetTextureRecord(TextureHandle texture, TextureRecord& record);
    // The bytes kept for a texture made from an image (null otherwise): the UI atlas packs from
    // them, tests read them.
    static const uint8_t* GetTextureBytes(TextureHandle texture);
    // Buffers and constant sets alive, for leak checks.
    static uint32_t GetLiveBufferCount();
    // Uploads of fonts and atlases: a submitted UpdateSubresource lands in the kept copy of a
    // texture made from an image (box right/bottom exclusive, clipped to level 0 of an 8-bit or 32-bit
    // format) and, while the renderer runs, in its device resource (uploaded at the frame end);
    // false when the handle keeps no bytes.
    static bool WriteTextureRegion(TextureHandle texture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                                   const uint8_t* data, uint32_t rowBytes);

    // ---- Index, vertex and constant buffers. Creation returns the handle, 0 when the list is
    // full or the arguments name no buffer (usage above 4, no stride, count 0). Usage is the
    // resource manager's usage class 0-4; flags are kept with the buffer (bit 1: buffer kind).
    static uint32_t CreateIndexBuffer(uint32_t usage, uint32_t is32Bit, uint32_t count, const void* data,
                                      uint32_t unused, uint32_t flags);
    static uint32_t CreateVertexBuffer(uint32_t usage, uint32_t vertexFormat, uint32_t count, const void* data,
                                       uint32_t unused, uint32_t flags);
    // Replace the buffer behind a live handle; false (buffer kept) when refused.
    static bool RecreateIndexBuffer(uint32_t handle, uint32_t usage, uint32_t is32Bit, uint32_t count, const void* data,
                                    uint32_t unused, uint32_t flags);
    static bool RecreateVertexBuffer(uint32_t handle, uint32_t usage, uint32_t vertexFormat, uint32_t count,
                                     const void* data, uint32_t unused, uint32_t flags);
    // Copy the buffer's whole byte size from data.
    static bool UpdateIndexBuffer(uint32_t handle, const void* data);
    static bool UpdateVertexBuffer(uint32_t handle, const void* data);
    // This frame's bytes of the buffer for writing; null when it cannot be mapped.
    static uint8_t* MapIndexBuffer(uint32_t handle);
    static uint8_t* MapVertexBuffer(uint32_t handle);
    // The references left.
    static uint32_t ReleaseIndexBuffer(uint32_t handle);
    static uint32_t ReleaseVertexBuffer(uint32_t handle);
    // type 2 mutable (per instance), 3 global; the size is rounded up to 256 bytes, at most 64 KB.
    static uint16_t CreateConstantSet(uint8_t type, uint32_t size);
    // The same with the size from a descriptor of the generated module (its nSizeInBytes).
    template <typename Descriptor> static uint16_t CreateConstantSet(uint8_t type, const Descriptor* desc)
    {
        return CreateConstantSet(type, desc ? uint32_t(desc->nSizeInBytes) : 0u);
    }
    static uint16_t CreateConstantSetWithData(uint8_t type, const uint32_t* size, const void* data);
    // A new set of the same type and size (its bytes zero).
    static uint16_t DuplicateConstantSet(uint16_t constantSet);
    // A new buffer of the same kind and size for one user's own bytes (a view's, say); 0 for a
    // static set, whose bytes never change. ReleaseConstantBuffer gives a clone back.
    static uint16_t CloneConstantBuffer(uint16_t constantSet);
    static uint32_t ReleaseConstantBuffer(uint16_t clone);
    // This frame's bytes of the set (its rounded size); null when it cannot be mapped.
    static uint8_t* MapBuffer(uint16_t constantSet);
    static uint32_t ReleaseConstantSet(uint16_t constantSet);
    // One more reference of a live set: the new count, 0 for 0 or a handle that is not live.
    static uint32_t AddRefConstantSet(uint16_t constantSet);
    // What a buffer handle records (false for a handle that names none).
    static bool GetIndexBufferInfo(uint32_t handle, BufferRecord& record);
    static bool GetVertexBufferInfo(uint32_t handle, BufferRecord& record);
    static bool GetConstantSetInfo(uint16_t handle, BufferRecord& record);
    // A copy of the bytes a draw of the buffer reads now (the last mapped slice of device
    // storage); empty when the handle names no buffer.
    static std::vector<uint8_t> ReadVertexBufferData(uint32_t handle);
    static std::vector<uint8_t> ReadIndexBufferData(uint32_t handle);

    // ---- Handle sets: one id binding a shader set's instance of a draw kind to the constant
    // sets its draws read (at most kMaxHandleSetConstants; more are refused with 0).
    static constexpr uint32_t kMaxHandleSetConstants = 4;
    struct HandleSetRecord
    {
        uint16_t kind = 0;
        uint16_t instance = 0;
        uint32_t constantSetCount = 0;
        uint16_t constantSets[kMaxHandleSetConstants] = {};
    };
    // A non-zero id, or 0 for an instance of 0, too many constant sets or a refusal.
    static uint16_t CreateHandleSet(uint16_t kind, uint16_t instance, const uint16_t* constantSets, uint32_t count);
    // False for an id that names no live set.
    static bool GetHandleSetInfo(uint16_t handleSet, HandleSetRecord& record);
    // Forgets the set (the constant sets stay with their owner); false for an unknown id.
    static bool ReleaseHandleSet(uint16_t handleSet);
    // Tests: the next count creations are refused.
    static void SetHandleSetRefusals(int32_t count);
};
} // namespace Graphics
