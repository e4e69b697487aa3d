// The collision tree and the overlapped worker: welding by exact position, rejected
// triangles, one leaf for 64 triangles, the median split with its odd/odd move, the
// 3-byte references, segments hitting the nearest triangle at the right distance, the
// mesh's tree through the worker, an instance answering alike with and without its tree,
// and a full queue that refuses requests.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "content3d/mesh/indexed_mesh_instance.h"
#include "content3d/mesh/overlapped_resource.h"
#include "content3d/mesh/qx_axis_box_tree.h"
#include "mesh_test_support.h"

namespace {

using Kiv::QXAxisBoxTree;
using Kiv::Vector3;

// Triangles as their own geometry: id (chunk << 16 | 3t) is triangle t of the list.
class ListGeometry : public Kiv::QXAxisBoxTreeExternalGeometry {
  public:
    // The low 16 bits of the id divided by 3 give the list index, and the chunk bits above them
    // are ignored; for example, id 3 * 150 = 450 gives index 150. Any index past the list returns
    // false instead of reading beyond it.
    bool GetTriangle(uint32_t id, std::array<Vector3, 3>& corners) const override {
        const size_t t = (id & 0xFFFF) / 3;
        if (t >= triangles.size()) return false;
        corners = triangles[t];
        return true;
    }
    // Each triangle is added with id 3t and chunk 0, which is exactly what GetTriangle decodes
    // back to index t.
    void AddTo(QXAxisBoxTree& tree) const {
        for (size_t t = 0; t < triangles.size(); ++t) {
            tree.AddTriangle(triangles[t][0], triangles[t][1], triangles[t][2],
                             static_cast<uint32_t>(3 * t));
        }
    }
    std::vector<std::array<Vector3, 3>> triangles;
};

// n small triangles along x, one per unit.
ListGeometry Row(int n) {
    // Triangle i lies in the plane z = 0 with legs of 0.5 from (i, 0, 0), so it spans x from i to
    // i + 0.5 and no two triangles touch.
    ListGeometry g;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i);
        g.triangles.push_back({Vector3{x, 0, 0}, Vector3{x + 0.5f, 0, 0}, Vector3{x, 0.5f, 0}});
    }
    return g;
}

TEST(CollisionTreeTest, CornersWeldOnlyWhenExactlyEqualAndBadTrianglesAreRejected) {
    QXAxisBoxTree tree;
    ListGeometry none;
    tree.SetExternalGeometry(&none);
    tree.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0);
    // All three corners repeat earlier ones, and -0.0f compares equal to 0, so the count stays at
    // 3.
    tree.AddTriangle({1, 0, 0}, {0, 1, 0}, {-0.0f, 0, 0}, 3); // -0 is 0
    EXPECT_EQ(tree.GetWeldedVertexCount(), 3u);
    // nextafter gives the smallest float above 1, which compares unequal to 1, so welding by exact
    // equality adds exactly one new vertex.
    tree.AddTriangle({1, 0, 0}, {0, 1, 0}, {std::nextafter(1.0f, 2.0f), 1, 0}, 6);
    EXPECT_EQ(tree.GetWeldedVertexCount(), 4u);

    tree.AddTriangle({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, 9);          // two equal corners
    tree.AddTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 12);         // on one line
    // The reference stores the chunk as byte 2 = c >> 1 plus bit 7 of byte 1 = c & 1, so 511 is
    // the largest chunk that fits and 512 is rejected.
    tree.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 512u << 16); // chunk 512
    tree.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, NAN, 0}, 15);       // not a number
    EXPECT_EQ(tree.GetRejectedCount(), 4u);
    // Only the first three triangles, with ids 0, 3 and 6, were accepted for building.
    EXPECT_EQ(tree.GetBuildTriangleCount(), 3u);
    tree.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 511u << 16); // chunk 511 is fine
    EXPECT_EQ(tree.GetBuildTriangleCount(), 4u);
}

// A leaf holds up to 64 triangles, and word 1 of a leaf is its count. A median split that would
// give two odd halves moves one triangle across: 66 would give 33/33 but becomes 32/34, and 130
// would give 65/65 but becomes 64/66, after which the 66 splits again into 32/34. 129 splits into
// 64/65, and then 65 splits into 32/33.
TEST(CollisionTreeTest, SixtyFourTrianglesMakeOneLeafAndTheSplitKeepsHalvesEven) {
    const struct {
        int triangles;
        std::vector<uint32_t> leafCounts;
    } cases[] = {
        {64, {64}}, {65, {32, 33}}, {130, {64, 32, 34}}, {129, {64, 32, 33}}, {66, {32, 34}}};
    for (const auto& c : cases) {
        const ListGeometry g = Row(c.triangles);
        QXAxisBoxTree tree;
        tree.SetExternalGeometry(&g);
        g.AddTo(tree);
        ASSERT_TRUE(tree.Build());
        std::vector<uint32_t> leaves;
        for (const QXAxisBoxTree::Node& node : tree.GetNodes()) {
            if (QXAxisBoxTree::IsLeaf(node)) leaves.push_back(node.words[1]);
        }
        EXPECT_EQ(leaves, c.leafCounts) << c.triangles;
        // Every built triangle takes three bytes in the reference array.
        EXPECT_EQ(tree.GetReferences().size(), 3u * c.triangles);
    }
    QXAxisBoxTree empty;
    // A tree with no triangles refuses to build.
    EXPECT_FALSE(empty.Build());
}

TEST(CollisionTreeTest, ReferencesPackTheTriangleNumberAndChunkInThreeBytes) {
    ListGeometry g;
    QXAxisBoxTree tree;
    tree.SetExternalGeometry(&g);
    // The geometry list is empty on purpose: only the packing of chunk 301 and triangle number 300
    // is checked, and no segment is cast.
    tree.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 301u << 16 | 3 * 300);
    ASSERT_TRUE(tree.Build());
    // t = 300 = 0x12C, c = 301: byte 0 = 0x2C, byte 1 = 1 << 7 | 0x01, byte 2 = 150.
    EXPECT_EQ(tree.GetReferences(), (std::vector<uint8_t>{0x2C, 0x81, 150}));
    EXPECT_EQ(tree.GetNodes()[0].words[0], 0xFFFFFFFFu); // the complement of start 0
}

TEST(CollisionTreeTest, ASegmentFindsTheNearestTriangleAtItsDistance) {
    ListGeometry g = Row(200);
    // Triangle 200 lies at z = 1, and its legs of 1 cover triangle 0 directly below it.
    g.triangles.push_back(
        {Vector3{0, 0, 1}, Vector3{1, 0, 1}, Vector3{0, 1, 1}}); // above triangle 0
    QXAxisBoxTree tree;
    tree.SetExternalGeometry(&g);
    g.AddTo(tree);
    ASSERT_TRUE(tree.Build());
    Kiv::QXHit hit;
    // Going down from z = 3, the segment crosses z = 1 after 2 units and triangle 0 at z = 0 after
    // 3 units, and only the nearer hit is reported. The distance is measured in units of length,
    // not as a fraction of the 6-unit segment.
    ASSERT_TRUE(tree.IntersectSegment({0.1f, 0.1f, 3}, {0.1f, 0.1f, -3}, hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f);
    EXPECT_NEAR(hit.point.z, 1.0f, 1e-5f);
    // The reported id is the one passed to AddTriangle (3 * 200 = 600), and its chunk bits are 0.
    EXPECT_EQ(hit.triangleId, 3 * 200);
    EXPECT_EQ(hit.chunk, 0);
    // Only the magnitude of the normal is checked, because its sign is not pinned by this test.
    EXPECT_NEAR(std::fabs(hit.normal.z), 1.0f, 1e-5f);

    // This segment rises from below through triangle 150, so a hit is found whichever side of the
    // triangle the segment comes from.
    ASSERT_TRUE(tree.IntersectSegment({150.1f, 0.1f, -1}, {150.1f, 0.1f, 1}, hit));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
    EXPECT_EQ(hit.triangleId, 3 * 150);

    const struct {
        Vector3 start, end;
    } misses[] = {{{150.4f, 0.4f, 1}, {150.4f, 0.4f, -1}}, // beside the triangle's slanted edge
                  {{0.1f, 0.1f, 3}, {0.1f, 0.1f, 1.5f}},   // stops short
                  {{-5, -5, 0.5f}, {-4, -4, 0.5f}}};
    for (const auto& m : misses) {
        EXPECT_FALSE(tree.IntersectSegment(m.start, m.end, hit));
        // After a miss all hit fields are reset to -1, even though an earlier call had filled them
        // with a real hit.
        EXPECT_EQ(hit.distance, -1.0f);
        EXPECT_EQ(hit.triangleId, -1);
        EXPECT_EQ(hit.chunk, -1);
    }
}

// A job that holds the worker until released.
class BlockingJob : public Kiv::OverlappedResource {
  public:
    // Runs on the worker thread: it reports that it has started, then keeps the worker busy until
    // Release is called, so jobs queued after it stay queued.
    bool Run() override {
        std::unique_lock<std::mutex> hold(lock);
        started = true;
        changed.notify_all();
        // The predicate makes the wait return at once if Release already ran, and it also guards
        // against spurious wakeups.
        changed.wait(hold, [&] { return released; });
        return true;
    }
    void Complete(bool) override {}
    void WaitStarted() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return started; });
    }
    void Release() {
        const std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    bool started = false, released = false;
};

class CountingJob : public Kiv::OverlappedResource {
  public:
    bool Run() override {
        ++runs;
        return succeed;
    }
    // A success adds 1 and a failure adds 100, so one number shows both how many completions there
    // were and of which kind.
    void Complete(bool success) override { completions += success ? 1 : 100; }
    int runs = 0, completions = 0;
    bool succeed = true;
};

class OverlappedWorkerTest : public MeshTest {
  protected:
    // Destroying the system in the fixture's destructor means every test ends without a worker,
    // even one that stopped at a failed ASSERT.
    ~OverlappedWorkerTest() override { Kiv::OverlappedResourceSystem::Destroy(); }
    Kiv::OverlappedResourceSystem* Start() {
        // The clock callback moves time on by 1.0 at each call, so time never stands still between
        // two readings.
        return Kiv::OverlappedResourceSystem::Create([this] { return now += 1.0; });
    }
    double now = 0;
};

// The blocker occupies the worker, so good and bad can only run through Poll on the test's own
// thread.
TEST_F(OverlappedWorkerTest, APollRunsAQueuedJobItselfAndCompletesItOnce) {
    Kiv::OverlappedResourceSystem* system = Start();
    BlockingJob blocker;
    ASSERT_TRUE(system->Queue(blocker));
    blocker.WaitStarted();
    CountingJob good, bad;
    bad.succeed = false;
    ASSERT_TRUE(system->Queue(good));
    ASSERT_TRUE(system->Queue(bad));
    // A job that is already queued cannot be queued a second time.
    EXPECT_FALSE(system->Queue(good)); // already queued
    EXPECT_TRUE(system->Poll(good));
    EXPECT_EQ(good.GetState(), Kiv::OverlappedResource::kCompleted);
    // Polling a job that has completed returns true again without running it or completing it a
    // second time.
    EXPECT_TRUE(system->Poll(good));
    EXPECT_EQ(good.runs, 1);
    EXPECT_EQ(good.completions, 1);
    // A failed run makes Poll return false and puts the job back to idle.
    EXPECT_FALSE(system->Poll(bad));
    EXPECT_EQ(bad.GetState(), Kiv::OverlappedResource::kIdle);
    blocker.Release();
    // Polling a job that the worker is running waits for that run to finish before completing the
    // job.
    EXPECT_TRUE(system->Poll(blocker)); // waits for the worker's run, then completes
}

TEST_F(OverlappedWorkerTest, TheWorkerRunsTheOldestJobFirst) {
    Kiv::OverlappedResourceSystem* system = Start();
    BlockingJob blocker;
    ASSERT_TRUE(system->Queue(blocker));
    blocker.WaitStarted();
    std::vector<int> order;
    std::mutex orderLock;
    struct OrderedJob : Kiv::OverlappedResource {
        OrderedJob(int id, std::vector<int>& order, std::mutex& lock)
            : id(id), order(order), lock(lock) {}
        bool Run() override {
            const std::lock_guard<std::mutex> hold(lock);
            order.push_back(id);
            return true;
        }
        void Complete(bool) override {}
        int id;
        std::vector<int>& order;
        std::mutex& lock;
    };
    std::vector<std::unique_ptr<OrderedJob>> jobs;
    for (int id = 0; id < 5; ++id) {
        jobs.push_back(std::make_unique<OrderedJob>(id, order, orderLock));
        ASSERT_TRUE(system->Queue(*jobs.back()));
    }
    blocker.Release();
    // The jobs are polled in reverse order, but each loop first waits for its job to leave the
    // queue. That way the worker, not Poll, has run every job; polling job 4 straight away would
    // run it first and spoil the order.
    for (int id = 4; id >= 0; --id) {
        while (jobs[static_cast<size_t>(id)]->GetState() == Kiv::OverlappedResource::kQueued)
            std::this_thread::yield();
        EXPECT_TRUE(system->Poll(*jobs[static_cast<size_t>(id)]));
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // Poll the blocker to finish it while it and the jobs are still alive.
    system->Poll(blocker);
}

TEST_F(OverlappedWorkerTest, AFullQueueRefusesAndCancelledJobsNeverRun) {
    Kiv::OverlappedResourceSystem* system = Start();
    BlockingJob blocker;
    ASSERT_TRUE(system->Queue(blocker));
    blocker.WaitStarted();
    // One more job than the queue holds, so that the last Queue call is refused.
    std::vector<CountingJob> jobs(Kiv::OverlappedResourceSystem::kMaxQueued + 1);
    for (size_t i = 0; i < Kiv::OverlappedResourceSystem::kMaxQueued; ++i)
        ASSERT_TRUE(system->Queue(jobs[i]));
    EXPECT_FALSE(system->Queue(jobs.back()));

    // A mesh asking for its tree now gets none, and no request is left to poll forever.
    ASSERT_EQ(LoadIm(OneTriangle()), Kiv::RES_OK);
    // The mesh's tree request cannot be queued either, so no tree is returned.
    EXPECT_EQ(definition->GetCollisionTree(), nullptr);
    // Cancelling frees a place in the queue, and the cancelled job has never been run.
    system->Cancel(jobs[0]);
    EXPECT_EQ(jobs[0].GetState(), Kiv::OverlappedResource::kCancelled);
    EXPECT_EQ(jobs[0].runs, 0);
    // With room again, asking for the tree queues a request, and that request is run by a poll, so
    // the tree is returned on this call.
    ASSERT_NE(definition->GetCollisionTree(), nullptr); // room again: asked, run by the poll
    blocker.Release();
    system->Poll(blocker);
    // The system is destroyed here, while the blocker and the jobs are still in scope.
    Kiv::OverlappedResourceSystem::Destroy();
}

TEST_F(OverlappedWorkerTest, AMeshTreeComesOnlyFromAWorker) {
    ASSERT_EQ(LoadIm(OneTriangle()), Kiv::RES_OK);
    // Without a worker nothing is requested, and the same call after Start returns a tree.
    // Repeated calls give the same pointer.
    EXPECT_EQ(definition->GetCollisionTree(), nullptr); // no worker: no request, no tree
    Start();
    Kiv::QXAxisBoxTree* tree = definition->GetCollisionTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(definition->GetCollisionTree(), tree);
    Kiv::QXHit hit;
    // The mesh's triangle is hit 1 unit down from z = 1, and its id is 0.
    ASSERT_TRUE(tree->IntersectSegment({0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, hit));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
    EXPECT_EQ(hit.triangleId, 0);
}

// A triangle 5 units below the ray's point: both paths answer in units of the ray's
// direction (the tree's fraction of its 5000-unit segment times 5000), 5 / |direction|.
TEST_F(OverlappedWorkerTest, AnInstanceAnswersAlikeWithAndWithoutItsTree) {
    meshtest::MeshSpec spec = OneTriangle();
    spec.chunks[0].geom.flags = 4;
    Kiv::KodrinGeometryBaseResource* resource = Resource("tri.im", meshtest::WriteMesh(spec));
    ASSERT_NE(resource, nullptr);
    const std::unique_ptr<Kiv::KodrinIndexedMeshInstance> instance(resource->CreateMeshInstance());
    ASSERT_NE(instance, nullptr);
    // best starts at 1e6 as the farthest distance accepted, and the reported distance comes back
    // through it. With a direction of length 2, the 5-unit drop reads as 5 / 2 = 2.5.
    const auto distance = [&](float length) {
        float best = 1e6f;
        Kiv::TriangleFace face;
        EXPECT_TRUE(instance->TestCollisionGeometry({0.25f, 0.25f, 5}, {0, 0, -length}, best, face))
            << length;
        return best;
    };
    const float lengths[] = {1, 2, 0.5f};
    for (float length : lengths)
        EXPECT_FLOAT_EQ(distance(length), 5 / length) << "per face, " << length;
    Start();
    ASSERT_NE(resource->GetDefinition()->GetCollisionTree(), nullptr);
    for (float length : lengths)
        EXPECT_NEAR(distance(length), 5 / length, 1e-3f) << "tree, " << length;
}

} // namespace
