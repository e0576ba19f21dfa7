"""Any argument shape ends in a result, a TypeError or a ValueError (or the caller's own
exception, raised by the caller's own object), never in a crash; and a call after any of them
still answers as before."""
import collections
import itertools
import json
import random

import orvane
import pytest

VIEW = """
name: orders
table: orders
dimensions:
  - {name: status, type: string, expr: status}
measures:
  - {name: count, type: count}
"""
QUERY = json.dumps({"measures": ["orders.count"], "dimensions": ["orders.status"]})


class Boom(Exception):
    pass


class RaisingIter:
    """A sequence whose iteration and length raise."""

    def __getitem__(self, index):
        raise Boom

    def __len__(self):
        raise Boom

    def __iter__(self):
        raise Boom


class RaisingLater:
    """A sequence that yields one document, then raises."""

    def __getitem__(self, index):
        if index == 0:
            return VIEW
        raise Boom

    def __len__(self):
        return 3


class LyingLength:
    """A sequence whose length says more items than it yields."""

    def __getitem__(self, index):
        if index < 1:
            return VIEW
        raise IndexError

    def __len__(self):
        return 1000


class StrSubclass(str):
    pass


def generated():
    yield VIEW


HUGE = "x" * (8 << 20)
TEXTS = ["", " ", "\x00", "\ud800", "é" * 3, "{}", "[]", "null", HUGE, b"{}", bytearray(b"{}"),
         memoryview(b"{}"), None, 0, 1.5, StrSubclass("{}"), object(), ["{}"]]
DOCUMENT_LISTS = [
    [VIEW], (VIEW,), [], (), [VIEW, VIEW], [""], ["\x00"], ["\ud800"], [HUGE], [b"name: v"],
    [None], [VIEW, 3], VIEW, b"name: v", None, 0, {"a": VIEW}, {VIEW}, generated(),
    collections.UserList([VIEW]), collections.deque([VIEW]), range(3), RaisingIter(),
    RaisingLater(), LyingLength(), [StrSubclass(VIEW)], [[VIEW]], memoryview(b"ab"),
]
EXPECTED_ERRORS = (TypeError, ValueError, Boom)


def call_survives(function, *args, **kwargs):
    try:
        result = function(*args, **kwargs)
    except EXPECTED_ERRORS:
        return
    assert isinstance(result, (dict, list, bool))


def test_single_odd_arguments():
    for documents in DOCUMENT_LISTS:
        call_survives(orvane.validate, documents)
        call_survives(orvane.catalog_list, [VIEW], documents, documents, documents)
        call_survives(orvane.compile, documents, QUERY, "postgres")
        call_survives(orvane.compile, [VIEW], QUERY, "postgres", documents, documents, documents)
    for text in TEXTS:
        call_survives(orvane.compile, [VIEW], text, "postgres")
        call_survives(orvane.compile, [VIEW], QUERY, text)


def test_random_argument_combinations():
    choices = DOCUMENT_LISTS + TEXTS
    rng = random.Random(21)
    keywords = ["views_yaml", "query_json", "dialect", "topics_yaml", "motifs_yaml",
                "queries_yaml", "unknown"]
    functions = [orvane.compile, orvane.validate, orvane.catalog_list]
    for _ in range(600):
        function = rng.choice(functions)
        args = [rng.choice(choices) for _ in range(rng.randrange(8))]
        kwargs = {name: rng.choice(choices) for name in rng.sample(keywords, rng.randrange(3))}
        call_survives(function, *args, **kwargs)


def test_calls_answer_alike_after_every_odd_shape():
    before = orvane.compile([VIEW], QUERY, "postgres")
    for documents, text in itertools.product(DOCUMENT_LISTS[:12], TEXTS[:8]):
        call_survives(orvane.compile, documents, text, text)
    assert orvane.compile([VIEW], QUERY, "postgres") == before
    assert orvane.validate([VIEW]) is True


@pytest.mark.parametrize("function, args", [
    (orvane.compile, (b"x", QUERY, "postgres")),
    (orvane.compile, ([VIEW], b"{}", "postgres")),
    (orvane.compile, ([VIEW], QUERY, b"postgres")),
    (orvane.validate, ([b"name: v"],)),
    (orvane.catalog_list, ([VIEW], [b"x"])),
])
def test_bytes_for_str_is_a_type_error(function, args):
    with pytest.raises(TypeError):
        function(*args)
