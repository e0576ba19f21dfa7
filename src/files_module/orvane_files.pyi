"""Document files for orvane: find and read them as the orvane command does."""

import os
from typing import TypedDict

class Documents(TypedDict):
    views_yaml: list[str]
    topics_yaml: list[str]
    motifs_yaml: list[str]
    queries_yaml: list[str]

def load_documents(*paths: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> Documents: ...
