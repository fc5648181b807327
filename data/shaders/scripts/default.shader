// Materials of the demo game: the default families that world meshes fall
// back to when no material carries their name, the light passes drawn over
// them, and the families of palette-skinned models. Parsed first, so a later
// script cannot replace these names.
//
// Stage inputs: $colormap is a group's diffuse texture, $lightmap its second
// (light) map, $normalmap its normal map, $detailmap the detail texture.

// ---- world meshes with normal, texture and uv (NTU) vertices ----

shader defaultntu
{
	pass
	{
		vshader = ntu
		map[0] = $colormap
		texop[0] = texture modulate diffuse
		texenv[0] = wrap bilinear
	}
}

shader defaultntutrans
{
	setflag trans
	pass
	{
		vshader = ntu
		blend alpha
		depthwrite false
		map[0] = $colormap
		texop[0] = texture modulate diffuse
		texop[0].a = texture modulate diffuse
	}
}

shader defaultntu2sided copy defaultntu
{
	pass
	{
		cull none
	}
}

shader defaultntutrans2sided copy defaultntutrans
{
	pass
	{
		cull none
	}
}

shader defaultntuatest copy defaultntu
{
	pass
	{
		alphatest true
		alphafunc greaterequal
		alpharef 128
	}
}

shader defaultntuatest2sided copy defaultntuatest
{
	pass
	{
		cull none
	}
}

// Fading meshes draw with the blend family: the constant colour's alpha
// carries the fade.
shader blendntu
{
	setflag trans
	pass
	{
		vshader = ntu
		blend alpha
		depthwrite false
		map[0] = $colormap
		texop[0] = texture modulate diffuse
		texop[0].a = texture modulate color
	}
}

shader blendntutrans copy blendntu
{
}

shader blendntu2sided copy blendntu
{
	pass
	{
		cull none
	}
}

shader blendntutrans2sided copy blendntu2sided
{
}

// ---- world meshes with two texture coordinates (TU2): colour and light map ----

shader defaulttu2
{
	pass
	{
		vshader = tu2
		map[0] = $colormap
		texop[0] = texture modulate diffuse
		map[1] = $lightmap
		texop[1] = texture modulate previous
		coordindex[1] = 1
	}
}

shader defaulttu2trans
{
	setflag trans
	pass
	{
		vshader = tu2
		blend alpha
		depthwrite false
		map[0] = $colormap
		texop[0] = texture modulate diffuse
		texop[0].a = texture modulate diffuse
		map[1] = $lightmap
		texop[1] = texture modulate previous
		coordindex[1] = 1
	}
}

shader defaulttu22sided copy defaulttu2
{
	pass
	{
		cull none
	}
}

shader defaulttu2trans2sided copy defaulttu2trans
{
	pass
	{
		cull none
	}
}

shader blendtu2
{
	setflag trans
	pass
	{
		vshader = tu2
		blend alpha
		depthwrite false
		map[0] = $colormap
		texop[0] = texture modulate diffuse
		texop[0].a = texture modulate color
		map[1] = $lightmap
		texop[1] = texture modulate previous
		coordindex[1] = 1
	}
}

// Glass seen through the frame buffer where the device can warp it.
shader ntu_trans_warp
{
	setflag warp
	setflag trans
	pass
	{
		vshader = ntu
		blend alpha
		depthwrite false
		map[0] = $colormap
		map[1] = $fbtex
		texop[0] = texture modulate diffuse
		texop[1] = texture modulate previous
	}
}

// Shadow volumes of world objects: stencil only.
shader volobj
{
	pass
	{
		vshader = fixedpos
		colorwrite false
		depthwrite false
		stenciltest true
		stencilfunc always
		stencilzfailop incr
		cull cw
	}
	pass copy previous
	{
		stencilzfailop decr
		cull ccw
	}
}

// ---- light passes added over lit world meshes ----

shader ntu_pointpass
{
	pass
	{
		vshader = ntu
		blend add
		depthwrite false
		depthfunc equal
		map[0] = $colormap
		map[1] = $attenmap
		texop[0] = texture modulate diffuse
		texop[1] = texture modulate previous
		texenv[1] = clamp bilinear
	}
}

shader ntu_fx_pointpass copy ntu_pointpass
{
}

shader ntu_uber_fx_pointpass copy ntu_pointpass
{
}

shader ntu_spotpass copy ntu_pointpass
{
}

shader ntu_shadowpass
{
	pass
	{
		vshader = ntu
		blend modulate
		depthwrite false
		depthfunc equal
		map[0] = $colormap
		texop[0] = texture modulate diffuse
	}
}

shader tu2_pointpass
{
	pass
	{
		vshader = tu2
		blend add
		depthwrite false
		depthfunc equal
		map[0] = $colormap
		map[1] = $attenmap
		texop[0] = texture modulate diffuse
		texop[1] = texture modulate previous
		texenv[1] = clamp bilinear
	}
}

shader tu2_fx_pointpass copy tu2_pointpass
{
}

shader tu2_fx_blend_pointpass copy tu2_pointpass
{
}

shader tu2_uber_fx_pointpass copy tu2_pointpass
{
}

shader tu2_uber_fx_blend_pointpass copy tu2_pointpass
{
}

shader tu2_spotpass copy tu2_pointpass
{
}

shader tu2_shadowpass
{
	pass
	{
		vshader = tu2
		blend modulate
		depthwrite false
		depthfunc equal
		map[0] = $colormap
		texop[0] = texture modulate diffuse
	}
}

shader tu2_fx_gloss_pointpass
{
	pass
	{
		vshader = tu2
		blend add
		depthwrite false
		depthfunc equal
		map[0] = $glossmap
		texop[0] = texture modulate diffuse
	}
}

shader tu2_fx_gloss_blend_pointpass copy tu2_fx_gloss_pointpass
{
}

// ---- animated models ----

// Palette skinning: the sub-mesh's colour map lit by the vertex program.
shader palskinned
{
	pass
	{
		vshader = ntu
		map[0] = $colormap
		texop[0] = texture modulate diffuse
	}
}

shader palskinnedemissive copy palskinned
{
	pass
	{
		map[1] = $emissivemap
		texop[1] = texture add previous
	}
}

shader palskinnedadd
{
	setflag trans
	pass
	{
		vshader = ntu
		blend add
		depthwrite false
		map[0] = $colormap
		texop[0] = texture modulate diffuse
	}
}

shader palskinned2sided copy palskinned
{
	pass
	{
		cull none
	}
}

shader palskinnedadd2sided copy palskinnedadd
{
	pass
	{
		cull none
	}
}

shader palskinnedperpixel
{
	pass
	{
		vshader = ntu
		map[0] = $normalmap
		map[1] = $colormap
		texop[0] = texture
		texop[1] = texture modulate previous
	}
}

shader palskinned_fresnel
{
	pass
	{
		vshader = ntu
		blend add
		depthwrite false
		depthfunc equal
		map[0] = $colormap
		texop[0] = texture modulate diffuse
	}
}

shader palskinnedshadow
{
	pass
	{
		vshader = ntu
		blend modulate
		depthwrite false
		map[0] = $colormap
		texop[0] = texture modulate diffuse
	}
}

// Shadow volumes of models: stencil only, both faces.
shader volpalskin copy volobj
{
}

shader volskin copy volobj
{
}

// Processor skinning where the device has no palette programs.
shader skinned
{
	pass
	{
		vshader = fixedntu
		map[0] = $colormap
		texop[0] = texture modulate diffuse
	}
}

shader skinnedperpixel copy skinned
{
}

shader blur
{
	pass
	{
		vshader = ntu
		blend alpha
		depthwrite false
		map[0] = $colormap
		texop[0] = texture modulate diffuse
		texop[0].a = texture modulate color
		color = ( 1, 1, 1, 0.5 )
	}
}

shader ghostfx
{
	setflag trans
	pass
	{
		vshader = ntu
		blend add
		depthwrite false
		map[0] = $colormap
		texop[0] = texture modulate diffuse
	}
}
