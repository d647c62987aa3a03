// Vertex formats and vertex buffers without a device: the format table, element offsets and the
// builders' checks, the buffer table, writing elements, growth and the built-ins' errors.
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_TextureTable.h"
#include "Files/Graphics/Graphics_VertexFormat.h"
#include "unit/Builtin_Call.h"

#include <cstring>
#include <vector>

namespace {
// Registers each group of built-ins once per suite, and only if one of its names is not found yet,
// so the functions are not added twice.
struct VertexTest : BuiltinTest {
    static void SetUpTestSuite() {
        int32_t id;
        // Only the found or not-found answer is used; id is a required out parameter.
        if (!Code_Function_Find("vertex_format_begin", &id)) VertexFormat_RegisterFunctions();
        if (!Code_Function_Find("vertex_begin", &id)) VertexBuffer_RegisterFunctions();
    }
    // A finished format of the named adds ("position", "colour", ...).
    static int32_t Format(std::initializer_list<const char*> adds) {
        // Opens a format, adds each named element, and closes it; vertex_format_end answers the
        // new id.
        CallNamed("vertex_format_begin", {});
        for (const char* a : adds) CallNamed((std::string("vertex_format_add_") + a).c_str(), {});
        return int32_t(CallNamed("vertex_format_end", {}).Real());
    }
    // The vertex buffers' errors are fatal, and a run reports only its first fatal error: each
    // check starts the error state over.
    static bool Stopped(const char* text) {
        // Reads the report before resetting, since the reset clears it.
        const bool found = Reported(text);
        Code_Error_ResetState();
        return found;
    }
    static int32_t Buffer() { return int32_t(CallNamed("vertex_create_buffer", {}).Real()); }
    // memcpy reads the word without an unaligned or type-punned access; the value is in host byte
    // order.
    static uint32_t Word(const VertexBuffer* b, uint32_t offset) {
        uint32_t w;
        std::memcpy(&w, b->data + offset, 4);
        return w;
    }
};
} // namespace

TEST_F(VertexTest, FormatsLayTheirElementsOutAndTakeTheNextId) {
    const int32_t before = VertexFormat_Count();
    const int32_t f = Format({"position", "colour", "textcoord"});
    // Format ids are 16777216 plus the table index, so consecutive formats take consecutive ids.
    EXPECT_EQ(f, 16777216 + before);
    EXPECT_EQ(Format({}), f + 1);
    const VertexFormat* v = VertexFormat_Find(f);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->elementCount, 3);
    EXPECT_EQ(v->elements[0].offset, 0);
    // Position takes 8 bytes (two floats) and colour takes 4, so the texture coordinate starts at
    // 12 and the vertex is 8 + 4 + 8 = 20 bytes.
    EXPECT_EQ(v->elements[1].offset, 8);
    EXPECT_EQ(v->elements[2].offset, 12);
    EXPECT_EQ(v->vertexSize, 20);
    // elementMask has one bit per element: 7 for three elements, and all 32 bits for a full
    // format.
    EXPECT_EQ(v->elementMask, 7u);
    const VertexFormat* empty = VertexFormat_Find(f + 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->vertexSize, 0);
    EXPECT_EQ(empty->elementCount, 0);
    // Id 0, the id just below the base, and the id one past the last format all find nothing.
    EXPECT_EQ(VertexFormat_Find(0), nullptr);
    EXPECT_EQ(VertexFormat_Find(16777215), nullptr);
    EXPECT_EQ(VertexFormat_Find(16777216 + VertexFormat_Count()), nullptr);
    EXPECT_TRUE(Quiet());
}

TEST_F(VertexTest, FormatBuildersReportTheirMisuse) {
    EXPECT_EQ(CallNamed("vertex_format_end", {}).Real(), -1);
    EXPECT_TRUE(Reported("vertex_format_end(): Can't end format, you haven't started one yet."));
    CallNamed("vertex_format_add_normal", {});
    EXPECT_TRUE(Reported("vertex_format_add_normal(): haven't started a new format."));

    CallNamed("vertex_format_begin", {});
    CallNamed("vertex_format_add_position", {});
    CallNamed("vertex_format_begin", {});
    EXPECT_TRUE(Reported("vertex_format_begin(): Can't start a new format, still creating another one."));
    // One position plus 31 texture coordinates reaches 32 elements without an error. The 33rd add
    // is reported and not added.
    for (int i = 1; i < 32; ++i) CallNamed("vertex_format_add_textcoord", {});
    EXPECT_TRUE(Quiet());
    CallNamed("vertex_format_add_position_3d", {});
    EXPECT_TRUE(Reported("vertex_format_add_position_3d(): Too many elements"));
    const int32_t f = int32_t(CallNamed("vertex_format_end", {}).Real());
    const VertexFormat* v = VertexFormat_Find(f);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->elementCount, 32);
    EXPECT_EQ(v->elementMask, 0xFFFFFFFFu);
    // The size is one 8-byte position plus 31 eight-byte texture coordinates: 256 bytes.
    EXPECT_EQ(v->vertexSize, 8 + 31 * 8);
}

TEST_F(VertexTest, CustomElementsCheckTheirTypeAndUsage) {
    struct Case {
        Value type, usage;
        const char* error; // null: added
    };
    // Types 1 to 6 and usages 1 to 14 are accepted, with reals truncated (6.9 to 6, 14.9 to 14).
    // The values 0, 7 and 15 fall outside. The string reports a format error and is then refused
    // as type 0.
    const Case cases[] = {
        {5, 1, nullptr},
        {6.9, 14.9, nullptr},
        {7, 1, "vertex_format_add_custom(): illegal types"},
        {0, 1, "vertex_format_add_custom(): illegal types"},
        {1, 15, "vertex_format_add_custom(): illegal usage"},
        {1, 0, "vertex_format_add_custom(): illegal usage"},
        {"3", 1, "vertex_format_add_custom(): incorrect formats."},
    };
    for (const Case& c : cases) {
        CallNamed("vertex_format_begin", {});
        CallNamed("vertex_format_add_custom", {c.type, c.usage});
        if (c.error) EXPECT_TRUE(Reported(c.error)) << c.error;
        else EXPECT_TRUE(Quiet());
        // The format is ended even after an error, so the builder is not left open for the next
        // case.
        const VertexFormat* v = VertexFormat_Find(int32_t(CallNamed("vertex_format_end", {}).Real()));
        ASSERT_NE(v, nullptr);
        // A string's number is 0: its type is refused after the kind was reported.
        EXPECT_EQ(v->elementCount, c.error ? 0 : 1);
    }
    CallNamed("vertex_format_begin", {});
    CallNamed("vertex_format_add_custom", {5, 1});
    const VertexFormat* v = VertexFormat_Find(int32_t(CallNamed("vertex_format_end", {}).Real()));
    // A type-5 element takes 4 bytes and keeps the usage it was given.
    EXPECT_EQ(v->vertexSize, 4);
    EXPECT_EQ(v->elements[0].usage, 1);
}

TEST_F(VertexTest, ElementsAreWrittenInAnyOrderWithinAVertex) {
    const int32_t f = Format({"position", "colour"});
    const int32_t id = Buffer();
    // The format is 12 bytes: position then colour. The first vertex is written position first,
    // the second colour first.
    CallNamed("vertex_begin", {id, f});
    CallNamed("vertex_position", {id, 1, 2});
    CallNamed("vertex_colour", {id, 0x0000FF, 0.5});
    CallNamed("vertex_argb", {id, 4278190335.0});
    CallNamed("vertex_position", {id, 3, 4});
    EXPECT_TRUE(Quiet());
    const VertexBuffer* b = VertexBuffer_Get(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->vertexCount, 2);
    // A writeOffset of 24 is two whole 12-byte vertices; the second vertex's position lands at
    // byte 12.
    EXPECT_EQ(b->writeOffset, 24u);
    float xy[2];
    std::memcpy(xy, b->data + 12, 8);
    EXPECT_EQ(xy[0], 3);
    EXPECT_EQ(xy[1], 4);
    // 0x0000FF is red in blue-green-red order, and alpha 0.5 truncates to 127 (0x7F).
    EXPECT_EQ(Word(b, 8), 0x7FFF0000u); // red at alpha 0.5 (127), packed ARGB
    // 4278190335 is 0xFF0000FF, stored without reordering.
    EXPECT_EQ(Word(b, 20), 0xFF0000FFu); // vertex_argb's number as it is

    // The first colour starts a third vertex; the second colour in that vertex is refused.
    CallNamed("vertex_colour", {id, 0, 1});
    CallNamed("vertex_colour", {id, 0, 1});
    EXPECT_TRUE(Stopped("VERTEX BUILDER: element already written, must write the whole vertex first"));
    CallNamed("vertex_normal", {id, 0, 0, 1});
    EXPECT_TRUE(Stopped("VERTEX BUILDER: Vertex format does not contain selected type."));
    CallNamed("vertex_end", {id});
    EXPECT_TRUE(Stopped("vertex_end: Must finish writing vertex before end."));
    // The position completes the third vertex, so vertex_end now succeeds and the count is 3.
    CallNamed("vertex_position", {id, 5, 6});
    CallNamed("vertex_end", {id});
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(VertexBuffer_Get(id)->vertexCount, 3);
    VertexBuffer_Delete(id);
}

TEST_F(VertexTest, WritersCheckTheirArgumentsBeforeTheBuffer) {
    const int32_t id = Buffer();
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* error;
    };
    const Case cases[] = {
        {"vertex_position", {id, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {"x", 1, 2}, "VERTEX BUILDER: Illegal argument type"},
        {"vertex_float4", {999, 1, 2, 3, 4}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_ubyte4", {id, 1, 2, 3, 4}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_begin", {id, 12}, "vertex_create_buffer: Illegal vertex format specified"},
        {"vertex_begin", {-1, 16777216}, "vertex_begin: Illegal vertex buffer specified."},
        {"vertex_submit", {id, 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_freeze", {id}, "vertex_freeze: Illegal vertex buffer specified."},
        {"vertex_delete_buffer", {5000}, "vertex_delete_buffer: Invalid vertex buffer specified"},
    };
    // Each built-in is called through the function table with null instances and the raw argument
    // array, so the argument checks see exactly these values.
    for (const Case& c : cases) {
        int32_t fid = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &fid));
        std::vector<ScriptValue> a;
        for (const Value& v : c.args) a.push_back(v.v);
        Value result;
        BuiltinFunctions[fid].function(&result.v, nullptr, nullptr, int32_t(a.size()), a.data());
        // Stopped resets the error state, so each case's own first error is the one reported.
        EXPECT_TRUE(Stopped(c.error)) << c.name << ": " << c.error;
    }
    VertexBuffer_Delete(id);
}

TEST_F(VertexTest, SubmitTakesOnlyFinishedContentsOfTheListKinds) {
    const int32_t small = Format({"position"}), large = Format({"position_3d", "normal", "colour"});
    const int32_t id = Buffer();
    CallNamed("vertex_begin", {id, small});
    for (int i = 0; i < 3; ++i) CallNamed("vertex_position", {id, i, i});
    CallNamed("vertex_end", {id});
    // Primitive kind 6 is refused and kind 4 is accepted for a finished buffer.
    CallNamed("vertex_submit", {id, 6, -1});
    EXPECT_TRUE(Stopped("vertex_submit: Primitive type error."));
    CallNamed("vertex_submit", {id, 4, -1});
    EXPECT_TRUE(Quiet());
    // Rewritten in a larger format, the buffer is not finished until its vertex_end: its count
    // and bytes no longer match the format it was finished in.
    CallNamed("vertex_begin", {id, large});
    for (int i = 0; i < 3; ++i) {
        CallNamed("vertex_position_3d", {id, i, i, i});
        CallNamed("vertex_normal", {id, 0, 0, 1});
        CallNamed("vertex_colour", {id, 0xFFFFFF, 1});
    }
    // Once vertex_begin has run again, submitting is refused until vertex_end.
    CallNamed("vertex_submit", {id, 4, -1});
    EXPECT_TRUE(Stopped("vertex_submit: Must finish with vertex_end() before submitting."));
    // Freezing an unfinished buffer is refused, with the illegal-buffer message.
    CallNamed("vertex_freeze", {id});
    EXPECT_TRUE(Stopped("vertex_freeze: Illegal vertex buffer specified."));
    CallNamed("vertex_end", {id});
    CallNamed("vertex_submit", {id, 4, -1});
    EXPECT_TRUE(Quiet());
    VertexBuffer_Delete(id);
}

TEST_F(VertexTest, BuffersTakeTheFirstFreeSlotAndTheirSizes) {
    const int32_t a = Buffer(), b = Buffer();
    // Ids are table slots; deleting a frees its slot, and the next buffer reuses it.
    EXPECT_EQ(b, a + 1);
    VertexBuffer_Delete(a);
    EXPECT_EQ(Buffer(), a);
    struct Case {
        double size;
        uint32_t bytes;
    };
    // Requested sizes below 256 (10 and -5) give 256 bytes; 1000.9 truncates to 1000; 256 stays
    // 256.
    for (const Case& c : {Case{10, 256}, Case{-5, 256}, Case{1000.9, 1000}, Case{256, 256}}) {
        const int32_t id = int32_t(CallNamed("vertex_create_buffer_ext", {c.size}).Real());
        ASSERT_NE(VertexBuffer_Get(id), nullptr) << c.size;
        EXPECT_EQ(VertexBuffer_Get(id)->capacity, c.bytes) << c.size;
        VertexBuffer_Delete(id);
    }
    // A size no buffer may have, or no number at all, makes no buffer.
    EXPECT_EQ(CallNamed("vertex_create_buffer_ext", {1e12}).Real(), -1);
    // NaN is refused in the same way as an oversized request.
    EXPECT_EQ(CallNamed("vertex_create_buffer_ext", {std::nan("")}).Real(), -1);
    // Deleting the refilled slot through the built-in answers -1 and leaves no buffer there.
    EXPECT_EQ(CallNamed("vertex_delete_buffer", {a}).Real(), -1);
    EXPECT_EQ(VertexBuffer_Get(a), nullptr);
    VertexBuffer_Delete(b);
    EXPECT_TRUE(Quiet());
}

TEST_F(VertexTest, ABufferGrowsByHalfAndAVertexWhenFull) {
    const int32_t f = Format({"position_3d", "normal", "colour", "textcoord"});
    // 12-byte 3D position + 12-byte normal + 4-byte colour + 8-byte texture coordinate = 36 bytes.
    ASSERT_EQ(VertexFormat_Find(f)->vertexSize, 36);
    const int32_t id = Buffer();
    VertexBuffer* b = VertexBuffer_Get(id);
    CallNamed("vertex_begin", {id, f});
    // Capacity is compared around each position write only, so the pairs record the vertex at
    // whose start the buffer grew.
    std::vector<std::pair<int, uint32_t>> growths; // (vertex, new capacity)
    for (int i = 0; i < 2000; ++i) {
        const uint32_t before = b->capacity;
        CallNamed("vertex_position_3d", {id, i, 0, 0});
        if (b->capacity != before) growths.emplace_back(i, b->capacity);
        CallNamed("vertex_normal", {id, 0, 0, 1});
        CallNamed("vertex_colour", {id, 0, 1});
        CallNamed("vertex_texcoord", {id, 0.25, 0.5});
    }
    EXPECT_TRUE(Quiet());
    ASSERT_EQ(growths.size(), 2u);
    // Traced from the expected numbers: vertex 910 starts at 910 * 36 = 32760. A whole vertex
    // would end at 32796, past 32768, so capacity becomes 32768 + 32768/2 + 36 = 49188. The next
    // growth, at vertex 1366 (byte 49176), follows the same rule.
    EXPECT_EQ(growths[0], std::make_pair(910, 32768u + 16384u + 36u));
    EXPECT_EQ(growths[1], std::make_pair(1366, 49188u + 24594u + 36u));
    EXPECT_EQ(b->vertexCount, 2000);
    float x;
    // Reading the last vertex's x shows that the data written before both growths was carried
    // over.
    std::memcpy(&x, b->data + 36 * 1999, 4);
    EXPECT_EQ(x, 1999);
    VertexBuffer_Delete(id);
}

TEST_F(VertexTest, TwoElementsOfOneKindFillInOrder) {
    // Layout: position at byte 0, the first texture coordinate at byte 8, the second at byte 16.
    const int32_t f = Format({"position", "textcoord", "textcoord"});
    const int32_t id = Buffer();
    CallNamed("vertex_begin", {id, f});
    CallNamed("vertex_texcoord", {id, 0.25, 0.5});
    CallNamed("vertex_texcoord", {id, 0.75, 1});
    CallNamed("vertex_position", {id, 1, 2});
    EXPECT_TRUE(Quiet());
    const VertexBuffer* b = VertexBuffer_Get(id);
    EXPECT_EQ(b->vertexCount, 1);
    float v[6];
    std::memcpy(v, b->data, sizeof v);
    EXPECT_EQ(v[0], 1);
    // Floats 2 and 4 are bytes 8 and 16, so the two texture coordinates filled their elements in
    // call order.
    EXPECT_EQ(v[2], 0.25f);
    EXPECT_EQ(v[4], 0.75f);
    VertexBuffer_Delete(id);
}

// With nothing to draw into, vertices are still written (the batch and frozen buffers are plain
// memory that is never drawn) and no texture is made.
TEST_F(VertexTest, WithNothingToDrawIntoVerticesAreWrittenAndNoTextureIsMade) {
    // Both calls ask for three 24-byte vertices. The second returns the slot right after the first
    // three, so the open batch is extended rather than restarted.
    auto* first = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(4, nullptr, 24, 3));
    ASSERT_NE(first, nullptr);
    first[2] = {1, 2, 3, 0xFFFFFFFF, 0, 1};
    auto* more = static_cast<VertexPosColourUV*>(Graphics_AllocVertices(4, nullptr, 24, 3));
    EXPECT_EQ(more, first + 3) << "the open batch goes on";
    more[2] = first[2];
    Graphics_FlushBatch();

    const int32_t f = Format({"position", "colour"});
    const int32_t id = Buffer();
    CallNamed("vertex_begin", {id, f});
    for (int i = 0; i < 3; ++i) {
        CallNamed("vertex_position", {id, i, i});
        CallNamed("vertex_colour", {id, 0xFF, 1});
    }
    CallNamed("vertex_end", {id});
    CallNamed("vertex_freeze", {id});
    CallNamed("vertex_submit", {id, 4, -1});
    EXPECT_TRUE(Quiet());
    const VertexBuffer* b = VertexBuffer_Get(id);
    ASSERT_NE(b, nullptr);
    // Freezing still marks the buffer frozen and gives it a valid device copy, even with nothing
    // to draw into.
    EXPECT_TRUE(b->frozen);
    ASSERT_NE(b->deviceCopy, nullptr);
    EXPECT_TRUE(b->deviceCopy->IsValid());
    VertexBuffer_Delete(id);

    // With no device, every texture creation answers -1.
    EXPECT_EQ(Texture_Create(16, 16, false), -1);
    EXPECT_EQ(Texture_Create(16, 16, true), -1);
    EXPECT_EQ(Texture_CreateFromAlpha(2, 2, std::vector<uint8_t>(4, 255).data()), -1);
}
