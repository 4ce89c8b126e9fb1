/*
 * Tests ObjectStore's digit-concatenating key, identity lookups that the key cannot tell apart,
 * number allocation and its errors, reference resolution through chains, circles and wrong kinds,
 * wrapping of a lone name into an array, and clearing. Objects come from small helpers whose
 * argument order differs from the constructors they wrap.
 */
#include "pdf/objects/ObjectStore.h"
#include "testing/ErrorExpectations.h"

#include <gtest/gtest.h>

namespace sarvane::pdf {
namespace {

std::unique_ptr<IndirectObject> Obj(int32_t doc, int32_t num, uint16_t gen, ObjectPtr value) {
  // IndirectObject takes the document, value, generation and object number in that order.
  return std::make_unique<IndirectObject>(doc, std::move(value), gen, num);
}
ObjectPtr Ref(int32_t doc, int32_t num, uint16_t gen = 0) {
  // Reference takes the generation before the object number, so Reference(101, 20, 1) below is
  // object 1, generation 20.
  return std::make_unique<Reference>(doc, gen, num);
}
ObjectPtr Int(int32_t v) { return std::make_unique<IntegerObject>(v); }

TEST(ObjectStore, StoreKeyConcatenatesDigits) {
  struct Case {
    int32_t doc, num;
    uint16_t gen;
    int32_t key;
  } const cases[] = {
      {101, 12, 0, 101120},
      {102, 5, 0, 10250},
      {101, 0, 0, 10100},
      {101, 1234567, 0, static_cast<int32_t>(10112345670ull & 0xFFFFFFFFull)},
      {101, 7, 65535, 101765535},
  };
  for (const Case& c : cases) {
    // For example "101" "1234567" "0" is 10112345670, past 32 bits, so the expected key keeps only
    // its low 32 bits.
    EXPECT_EQ(ObjectStore::StoreKey(c.doc, c.num, c.gen), c.key) << c.doc << " " << c.num << " " << c.gen;
  }
  // Keys whose low 32 bits have the sign bit set are still accepted.
  const int32_t big = ObjectStore::StoreKey(101, 21474837, 0);
  EXPECT_GE(big, 0);
  ObjectStore store;
  // Storing must accept the object even though its key's low 32 bits had bit 31 set.
  EXPECT_NO_THROW(store.Store(Obj(101, 21474837, 0, Int(1))));
}

TEST(ObjectStore, IdentityIsTheTripleNotTheKey) {
  ObjectStore store;
  // (101, 1, 20) and (101, 12, 0) share the key 101120.
  ASSERT_EQ(ObjectStore::StoreKey(101, 1, 20), ObjectStore::StoreKey(101, 12, 0));
  IndirectObject* a = store.Store(Obj(101, 1, 20, Int(1)));
  IndirectObject* b = store.Store(Obj(101, 12, 0, Int(2)));
  Reference refA(101, 20, 1), refB(101, 0, 12), other(102, 0, 12);
  EXPECT_EQ(store.Find(&refA), a);
  EXPECT_EQ(store.Find(&refB), b);
  EXPECT_EQ(store.Find(&other), nullptr);
  EXPECT_EQ(store.Find(b), b);
  EXPECT_EQ(store.IndexOfObject(101, 12, 0), 1);
  // The key lookup cannot tell the two apart and gives index 0, the earlier entry, while
  // IndexOfObject above found the second by its triple.
  EXPECT_EQ(store.IndexOfStoreKey(101120), 0);
  // A second object of the same identity is kept, but lookups give the first.
  IndirectObject* dup = store.Store(Obj(101, 12, 0, Int(3)));
  EXPECT_EQ(store.Find(&refB), b);
  EXPECT_EQ(store.ObjectCount(), 3);
  EXPECT_EQ(store.ObjectAt(2), dup);
}

TEST(ObjectStore, NumbersAndErrors) {
  ObjectStore store;
  store.SetHighestNumber(41);
  EXPECT_EQ(store.NewObjectNumber(), 42);
  EXPECT_EQ(store.NewObjectNumber(), 43);
  EXPECT_EQ(store.HighestNumber(), 43);
  try {
    store.Store(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Syntax);
    EXPECT_STREQ(e.what(), "Expected PDF null object");
  }
  try {
    // An empty store's list raises its own Exception, not an Error with a code.
    store.ObjectAt(0);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
}

TEST(ObjectStore, ResolversFollowStoredReferences) {
  ObjectStore store;
  store.Store(Obj(101, 1, 0, std::make_unique<DictObject>()));
  store.Store(Obj(101, 2, 0, Ref(101, 1)));       // reference to a reference
  store.Store(Obj(101, 3, 0, Ref(101, 4)));       // 3 -> 4 -> 3: a circle
  store.Store(Obj(101, 4, 0, Ref(101, 3)));
  store.Store(Obj(101, 5, 0, Int(7)));
  store.Store(Obj(101, 6, 0, std::make_unique<NameObject>("/N")));

  // Document 102 holds nothing here, so otherDoc resolves to nothing even though object 1 of
  // document 101 exists.
  auto ref1 = Ref(101, 1), ref2 = Ref(101, 2), ref3 = Ref(101, 3), ref5 = Ref(101, 5), missing = Ref(101, 9),
       otherDoc = Ref(102, 1);
  DictObject direct;
  struct Case {
    const char* name;
    Object* in;
    Object* expected;
    bool throws;
  } const cases[] = {
      {"direct", &direct, &direct, false},
      {"reference", ref1.get(), store.Find(101, 1, 0)->Value(), false},
      {"chain", ref2.get(), store.Find(101, 1, 0)->Value(), false},
      {"absent", nullptr, nullptr, false},
      {"not stored", missing.get(), nullptr, false},
      {"other document", otherDoc.get(), nullptr, false},
      {"circle", ref3.get(), nullptr, false},
      {"wrong kind", ref5.get(), nullptr, true},
  };
  // The circle case runs into kMaxReferenceHops and gives nullptr; the wrong-kind case reaches an
  // integer and raises instead.
  for (const Case& c : cases) {
    if (c.throws) {
      EXPECT_PDF_ERROR(store.ResolveDictionary(c.in), ErrorCode::WrongKind) << c.name;
    } else {
      EXPECT_EQ(store.ResolveDictionary(c.in), c.expected) << c.name;
    }
  }
  EXPECT_EQ(store.ResolveInteger(ref5.get())->Value(), 7);
  EXPECT_PDF_ERROR(store.ResolveName(ref5.get()), ErrorCode::WrongKind);
  // Object 1 holds a dictionary, so asking for a string raises.
  EXPECT_PDF_ERROR(store.ResolveString(ref1.get()), ErrorCode::WrongKind);
  // An indirect object is followed by Resolve only.
  EXPECT_EQ(store.Resolve(store.Find(101, 2, 0)), store.Find(101, 1, 0)->Value());
  EXPECT_EQ(store.Resolve(ref3.get()), nullptr);
}

TEST(ObjectStore, ResolveArrayWrapsANameAndSkipsNull) {
  ObjectStore store;
  store.Store(Obj(101, 6, 0, std::make_unique<NameObject>("/FlateDecode")));
  auto ref = Ref(101, 6);
  ResolvedArray wrapped = store.ResolveArray(ref.get());
  ASSERT_TRUE(wrapped);
  EXPECT_TRUE(wrapped.IsWrapped());
  ASSERT_EQ(wrapped->Count(), 1);
  EXPECT_EQ(wrapped->ItemAt(0)->ToText(), "/FlateDecode");
  // The stored name is untouched and still owned by its indirect object.
  EXPECT_NE(wrapped->ItemAt(0), store.Find(101, 6, 0)->Value());

  NullObject null;
  // A null object gives an empty result here, where the other resolvers would raise WrongKind.
  EXPECT_FALSE(store.ResolveArray(&null));
  ArrayObject array;
  ResolvedArray same = store.ResolveArray(&array);
  EXPECT_EQ(same.get(), &array);
  EXPECT_FALSE(same.IsWrapped());
  IntegerObject i(1);
  // An integer is neither array, name nor null, so it raises.
  EXPECT_PDF_ERROR(store.ResolveArray(&i), ErrorCode::WrongKind);
}

TEST(ObjectStore, LengthRepairedFlag) {
  ObjectStore store;
  IndirectObject* a = store.Store(Obj(101, 1, 0, Int(1)));
  EXPECT_FALSE(store.LengthRepaired(a));
  store.SetLengthRepaired(a, true);
  EXPECT_TRUE(store.LengthRepaired(a));
  // Clear deletes the stored object, so its identity is no longer found.
  store.Clear();
  EXPECT_EQ(store.ObjectCount(), 0);
  EXPECT_EQ(store.Find(101, 1, 0), nullptr);
}

}  // namespace
}  // namespace sarvane::pdf
