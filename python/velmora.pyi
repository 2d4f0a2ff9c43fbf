"""Velmora's texture baker from Python. Images are numpy arrays (H, W, 3), top row first."""

from typing import Literal, Mapping, Optional, Sequence, Tuple, TypedDict, Union

import numpy as np
import numpy.typing as npt

class Error(Exception):
    """A command failed; the message is the program's one line."""

class ArgumentError(Error, ValueError):
    """A bad argument or option, or an object that is not in the document."""

class FileError(Error, OSError):
    """A file that cannot be read or written."""

class Warning(UserWarning):
    """A warning of a bake, given through the warnings module."""

IMAGE_OPTIONS: str
TRANSFER_OPTIONS: str
TRANSFER_MAPS: Tuple[str, ...]

TransferMap = Literal[
    "normal-object",
    "normal-tangent",
    "appearance",
    "ambient-occlusion",
    "height",
    "curvature",
    "curvature-from-normal",
    "uv-layout",
    "position",
    "normal-world",
    "opacity",
    "id",
    "thickness",
    "bent-normal",
]
Size = Tuple[int, int]
Padding = Union[int, Literal["infinite"]]
Distance = Union[float, Literal["auto"]]

class ObjectRow(TypedDict):
    name: str
    id: str
    kind: Literal["mesh", "surface"]
    meshes: int
    faces: int
    material: Optional[str]
    uv_bounds: Optional[Tuple[Tuple[float, float], Tuple[float, float]]]

class Document:
    @property
    def path(self) -> str: ...
    @property
    def objects(self) -> list[ObjectRow]: ...
    def bake(
        self,
        object: str,
        *,
        size: Size,
        image: Optional[str] = None,
        threads: int = 0,
        padding: Padding = 0,
        samples: int = 1,
        sample_at: Literal["corner", "centre"] = "corner",
        bits: Literal[8, 16] = 8,
        dither: bool = False,
        seams: bool = True,
    ) -> npt.NDArray[Union[np.uint8, np.uint16, np.float32]]: ...
    def normal_map(
        self,
        object: str,
        *,
        size: Size,
        image: Optional[str] = None,
        threads: int = 0,
        padding: Padding = 0,
        samples: int = 1,
        sample_at: Literal["corner", "centre"] = "corner",
        bits: Literal[8, 16] = 8,
        dither: bool = False,
    ) -> npt.NDArray[Union[np.uint8, np.uint16, np.float32]]: ...
    def transfer(
        self,
        *,
        to: str,
        sources: Sequence[str],
        maps: Sequence[TransferMap],
        size: Size,
        image: Optional[str] = None,
        images: Mapping[str, str] = ...,
        threads: int = 0,
        front: Distance = "auto",
        rear: Distance = "auto",
        normal_y: Literal["up", "down"] = "up",
        rays: int = 64,
        ao_distance: Distance = "auto",
        curvature_scale: float = 1,
        line_width: int = 1,
        uv_background: Literal["black", "transparent"] = "black",
        position_space: Literal["object", "world"] = "object",
        position_range: Literal["bbox", "raw"] = "bbox",
        id: Literal["object", "material", "shell", "mesh"] = "object",
        own_normals: Literal["smooth", "flat"] = "smooth",
        ao_mode: Literal["cosine", "uniform"] = "cosine",
        max_distance: Distance = "auto",
        bent_space: Literal["tangent", "object"] = "tangent",
        skew: float = 0,
        skew_map: str = "none",
        ignore_backfaces: Literal["yes", "no"] = "no",
        cage: str = "none",
        padding: Padding = 0,
        samples: int = 1,
        sample_at: Literal["corner", "centre"] = "corner",
        bits: Literal[8, 16] = 8,
        dither: bool = False,
    ) -> dict[str, npt.NDArray[Union[np.uint8, np.uint16, np.float32]]]: ...
    def bake_set(
        self,
        recipe: Union[str, Mapping[str, object]],
        *,
        out_dir: Optional[str] = None,
        allow_outside: bool = False,
        threads: int = 0,
    ) -> dict[str, npt.NDArray[Union[np.uint8, np.uint16, np.float32]]]:
        """Runs a bake-set recipe (a dict or a recipe file) on this document as `velmora bake-set`;
        {output path relative to the output folder: array}."""
    def save(self, path: str) -> None: ...
    def export_gltf(
        self,
        path: str,
        *,
        objects: Sequence[str] = (),
        size: Size = (256, 256),
        bake_missing: bool = False,
        preview: str = "",
        threads: int = 0,
    ) -> None: ...

def open(path: str) -> Document: ...

LowMesh = Union[
    Tuple[npt.ArrayLike, npt.ArrayLike, npt.ArrayLike],
    Tuple[npt.ArrayLike, npt.ArrayLike, npt.ArrayLike, Optional[npt.ArrayLike]],
]
HighMesh = Union[Tuple[npt.ArrayLike, npt.ArrayLike], Tuple[npt.ArrayLike, npt.ArrayLike, Optional[npt.ArrayLike]]]

def transfer_arrays(
    *,
    low: LowMesh,
    high: Sequence[HighMesh],
    maps: Sequence[TransferMap],
    size: Size,
    float: bool = False,
    threads: int = 0,
    front: Distance = "auto",
    rear: Distance = "auto",
    normal_y: Literal["up", "down"] = "up",
    rays: int = 64,
    ao_distance: Distance = "auto",
    curvature_scale: float = 1,
    line_width: int = 1,
    uv_background: Literal["black", "transparent"] = "black",
    position_space: Literal["object", "world"] = "object",
    position_range: Literal["bbox", "raw"] = "bbox",
    id: Literal["object", "material", "shell", "mesh"] = "object",
    own_normals: Literal["smooth", "flat"] = "smooth",
    ao_mode: Literal["cosine", "uniform"] = "cosine",
    max_distance: Distance = "auto",
    bent_space: Literal["tangent", "object"] = "tangent",
    skew: float = 0,
    skew_map: str = "none",
    ignore_backfaces: Literal["yes", "no"] = "no",
    padding: Padding = 0,
    samples: int = 1,
    sample_at: Literal["corner", "centre"] = "corner",
    bits: Literal[8, 16] = 8,
    dither: bool = False,
) -> dict[str, npt.NDArray[Union[np.uint8, np.uint16, np.float32]]]:
    """uint8 maps; uint16 for bits=16; float32 for float=True, the values of the program's .exr."""
